/*
 * Checks that settings survive a disk that refuses writes: the failure is reported by the return
 * value and one warning, values stay readable in memory, and a later successful write stores them
 * too. The full disk is imitated with a process-wide file size limit.
 */
#include "platform/UserDefaults.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Kept outside the test because a Qt message handler is a plain function and cannot capture
// anything.
int savingWarnings = 0;

void countSavingWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("could not be saved")))
        ++savingWarnings;
}

} // namespace

TEST(UserDefaultsTest, a_failed_write_says_so_once_and_loses_nothing_older)
{
    UserDefaults &suite = UserDefaults::suite(QStringLiteral("full-disk-suite"));
    ASSERT_TRUE(suite.setValue(QStringLiteral("older"), 1));
    const QString path = suite.filePath();

    // A full disk: no file of this process may grow past zero bytes.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going past the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
    // write fail with an error instead.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = before;
    // Just the soft limit drops. The hard one stays, so the process may raise the soft limit again
    // afterwards.
    full.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    savingWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countSavingWarnings);
    const bool firstWrite = suite.setValue(QStringLiteral("newer"), 2);
    const bool secondWrite = suite.remove(QStringLiteral("gone"));
    // Handler, limit and signal are put back before the expectations, as the limit would also stop
    // test output going to a file.
    qInstallMessageHandler(previous);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_FALSE(firstWrite);
    EXPECT_FALSE(secondWrite);
    EXPECT_TRUE(suite.writeFailed());
    EXPECT_EQ(savingWarnings, 1);
    EXPECT_EQ(suite.value(QStringLiteral("older")).toInt(), 1);
    // The refused value is still held in memory, which is how the later write can bring it to
    // disk.
    EXPECT_EQ(suite.value(QStringLiteral("newer")).toInt(), 2);
    // The file still holds what was written before.
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(QStringLiteral("older")).toInt(), 1);

    // Once there is room again, the next write stores everything.
    EXPECT_TRUE(suite.setValue(QStringLiteral("after"), 3));
    EXPECT_FALSE(suite.writeFailed());
    QSettings onDisk(path, QSettings::IniFormat);
    EXPECT_EQ(onDisk.value(QStringLiteral("older")).toInt(), 1);
    EXPECT_EQ(onDisk.value(QStringLiteral("newer")).toInt(), 2);
    EXPECT_EQ(onDisk.value(QStringLiteral("after")).toInt(), 3);
}
