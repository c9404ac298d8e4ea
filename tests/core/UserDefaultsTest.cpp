#include "platform/UserDefaults.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

int savingWarnings = 0;

void countSavingWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("could not be saved")))
        ++savingWarnings;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(UserDefaultsTest, a_failed_write_says_so_once_and_loses_nothing_older)
{
    UserDefaults &suite = UserDefaults::suite(QStringLiteral("unwritable-suite"));
    ASSERT_TRUE(suite.setValue(QStringLiteral("older"), 1));
    const QString path = suite.filePath();
    const QByteArray written = fileBytes(path);

    // The file turns into a link into a folder that does not exist: nothing can be written there.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent-vantle-folder/suite.ini"), path));
    savingWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(countSavingWarnings);
    const bool firstWrite = suite.setValue(QStringLiteral("newer"), 2);
    const bool secondWrite = suite.remove(QStringLiteral("gone"));
    qInstallMessageHandler(previous);

    EXPECT_FALSE(firstWrite);
    EXPECT_FALSE(secondWrite);
    EXPECT_TRUE(suite.writeFailed());
    EXPECT_EQ(savingWarnings, 1);
    EXPECT_EQ(suite.value(QStringLiteral("older")).toInt(), 1);
    EXPECT_EQ(suite.value(QStringLiteral("newer")).toInt(), 2);

    // Once the file can be written again, the next write stores everything.
    ASSERT_TRUE(QFile::remove(path));
    QFile restored(path);
    ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
    restored.write(written);
    restored.close();
    EXPECT_TRUE(suite.setValue(QStringLiteral("after"), 3));
    EXPECT_FALSE(suite.writeFailed());

    QSettings onDisk(path, QSettings::IniFormat);
    EXPECT_EQ(onDisk.value(QStringLiteral("older")).toInt(), 1);
    EXPECT_EQ(onDisk.value(QStringLiteral("newer")).toInt(), 2);
    EXPECT_EQ(onDisk.value(QStringLiteral("after")).toInt(), 3);
}
