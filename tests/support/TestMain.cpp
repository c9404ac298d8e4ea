// The main() of every test binary: a private HOME for the whole process, one
// QApplication, and a fresh set of folders for every test.
#include "secrets/SecretStore.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    vantle::test::isolateProcessHome();
    // The same environment whether CTest runs the binary whole, one test at a
    // time, or a developer starts it by hand.
    setenv("VANTLE_RESOURCES_DIR", VANTLE_TEST_FIXTURES "/runtime", 1);
    setenv("QT_LOGGING_RULES", "qt.webenginecontext=false", 1);
    // Widgets and web views render offscreen unless a test run asks for the
    // virtual display (VANTLE_TEST_PLATFORM=xcb): several runs at once can
    // race for one Xvfb server number.
    const char *platform = std::getenv("VANTLE_TEST_PLATFORM");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    if (!std::getenv("QTWEBENGINE_DISABLE_SANDBOX"))
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1); // tests run as root in CI

    // Test binaries run side by side against one keyring.
    SecretStore::setServiceNameForTesting(QString::fromLatin1(SecretServiceName) + QStringLiteral(".test-")
                                          + QString::number(QCoreApplication::applicationPid()));
    SecretStore::installKeychains();
    vantle::test::runBeforeApplicationHooks();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantle Agent"));

    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new vantle::test::FreshFoldersListener);
    return RUN_ALL_TESTS();
}
