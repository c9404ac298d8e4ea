#include "app/VantleAgentApp.h"
#include "core/AppLog.h"
#include "platform/SerialQueue.h"
#include "runtime/PythonBridge.h"
#include "render/WebSchemes.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>

int main(int argc, char *argv[])
{
    WebSchemes::registerSchemes(); // before the application object
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantle Agent"));
    QApplication::setOrganizationName(QStringLiteral("Quorin"));
    QApplication::setDesktopFileName(QStringLiteral("vantle-agent"));

    VantleAgentApp vantle;
    vantle.showMainWindow();

    // The desktop hands "vantleagent:" links and notebook files over as
    // arguments (see the .desktop file).
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString &argument : arguments)
        vantle.openURL(QUrl::fromUserInput(argument, QString(), QUrl::AssumeLocalFile));

    // For smoke tests: quit by itself after the given number of milliseconds.
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("VANTLE_QUIT_AFTER_MS", &ok);
    if (ok && quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    const int code = app.exec();
    // The runtime and whatever it started end with the program.
    PythonBridge::shared().shutDown();
    appLogQueue().sync([] {}); // let pending log lines reach the file
    return code;
}
