#include "core/AppLog.h"
#include "diagnostics/LogTail.h"
#include "diagnostics/LogViewerModel.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "support/Wait.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs `act` and waits until the reads it asked for are shown.
template<typename Act>
bool settled(LogViewerModel &model, Act act)
{
    act();
    return waitUntil([&] { return !model.isRefreshing(); });
}

bool refreshed(LogViewerModel &model)
{
    return settled(model, [&] { model.refresh(); });
}

QString todayText()
{
    QString text;
    appLogQueue().sync([&text] { text = appLogToday(); });
    return text;
}

TEST(LogTail, reads_the_same_pieces_as_the_whole_file_tail)
{
    QString longLines;
    for (int i = 0; i < 3000; ++i)
        longLines += QStringLiteral("%1 %2\n").arg(i).arg(QString(40, u'é'));
    const QList<QString> contents{
        QString(),
        QStringLiteral("a\nb\nc\n"),
        QStringLiteral("no line feed at the end"),
        QStringLiteral("\n\n\n"),
        QStringLiteral("one\r\ntwo\r\nthree\n"),
        QStringLiteral("x\ny\r\n\nz"),
        longLines,
    };
    for (const QString &content : contents) {
        writeFile(appLogFileForToday(), content.toUtf8());
        for (int lines : {0, 1, 2, 3, 150, 800, 5000})
            EXPECT_EQ(LogTail::read(appLogFileForToday(), lines), appLogTail(lines))
                << content.left(20).toStdString() << " / " << lines;
    }
}

TEST(LogTail, a_missing_file_reads_as_no_entries)
{
    EXPECT_EQ(LogTail::read(appLogFileForToday(), 800), QString::fromLatin1(NoLogEntriesToday));
}

TEST(LogViewerModel, the_size_caption_switches_from_kilobytes_to_megabytes_at_one_megabyte)
{
    const QList<std::pair<qint64, const char *>> table{
        {0, "0 KB on disk"},         {524288, "512 KB on disk"},  {1048575, "1024 KB on disk"},
        {1048576, "1.0 MB on disk"}, {1572864, "1.5 MB on disk"},
    };
    for (const auto &[bytes, caption] : table)
        EXPECT_EQ(LogViewerModel::sizeCaption(bytes), QString::fromUtf8(caption)) << bytes;
}

TEST(LogViewerModel, refresh_shows_the_log_end_and_counts_every_file_of_the_folder)
{
    LogViewerModel model;
    ASSERT_TRUE(refreshed(model));
    EXPECT_EQ(model.text(), QString::fromLatin1(NoLogEntriesToday));
    EXPECT_EQ(model.sizeLabel(), QStringLiteral("0 KB on disk"));
    EXPECT_FALSE(model.canShare());

    writeFile(appLogFolder() + QStringLiteral("/notes.txt"), QByteArray(524288 - 6, 'n'));
    appLog(QStringLiteral("hello"));
    ASSERT_TRUE(refreshed(model));
    EXPECT_TRUE(model.text().endsWith(QStringLiteral("  hello\n")));
    // 512 KB of notes and one short line: still 512 KB.
    EXPECT_EQ(model.sizeLabel(), QStringLiteral("512 KB on disk"));
    EXPECT_TRUE(model.canShare());
}

TEST(LogViewerModel, the_switch_writes_the_enabling_line_to_the_file_and_the_disabling_one_nowhere)
{
    LogViewerModel model;
    ASSERT_TRUE(model.enabled());
    model.setLoggingEnabled(false);
    EXPECT_FALSE(isLoggingEnabled());
    EXPECT_FALSE(UserDefaults::standard().value(QString::fromLatin1(LoggingEnabledKey)).toBool());
    EXPECT_FALSE(todayText().contains(QStringLiteral("logging disabled by user")));
    ASSERT_TRUE(settled(model, [&] { model.setLoggingEnabled(true); }));
    EXPECT_TRUE(model.enabled());
    EXPECT_TRUE(model.text().endsWith(QStringLiteral("  📝 logging enabled by user\n")));
}

TEST(LogViewerModel, copy_puts_the_whole_day_on_the_clipboard_and_says_copied_for_a_while)
{
    for (int i = 0; i < 900; ++i)
        appLog(QStringLiteral("entry %1").arg(i));
    LogViewerModel model;
    ASSERT_TRUE(refreshed(model));
    EXPECT_FALSE(model.text().contains(QStringLiteral("  entry 0\n")));
    model.copyLog();
    EXPECT_TRUE(waitUntil([&] { return model.justCopied(); }));
    const QString clipboard = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(clipboard.contains(QStringLiteral("  entry 0\n")));
    EXPECT_EQ(clipboard, todayText());
    EXPECT_TRUE(waitUntil([&] { return !model.justCopied(); }, 30000));
}

TEST(LogViewerModel, share_offers_only_the_newest_day_and_clear_removes_the_log_files)
{
    LogViewerModel model;
    EXPECT_FALSE(model.shareLog().has_value());
    for (const char *day : {"app-2025-03-06.log", "app-2025-03-08.log", "app-2025-03-07.log"})
        writeFile(appLogFolder() + u'/' + QLatin1String(day), "x\n");
    writeFile(appLogFolder() + QStringLiteral("/keep.txt"), "keep");
    ASSERT_TRUE(model.shareLog().has_value());
    EXPECT_EQ(QFileInfo(*model.shareLog()).fileName(), QStringLiteral("app-2025-03-08.log"));
    appLog(QStringLiteral("today"));
    ASSERT_TRUE(settled(model, [&] { model.clearLog(); }));
    EXPECT_TRUE(appLogFiles().isEmpty());
    EXPECT_TRUE(QFile::exists(appLogFolder() + QStringLiteral("/keep.txt")));
    EXPECT_EQ(model.text(), QString::fromLatin1(NoLogEntriesToday));
    EXPECT_FALSE(model.canShare());
}

TEST(LogViewerModel, auto_refresh_follows_new_lines_and_stops_when_switched_off)
{
    LogViewerModel model;
    ASSERT_TRUE(refreshed(model));
    appLog(QStringLiteral("arrives later"));
    EXPECT_TRUE(waitUntil([&] { return model.text().contains(QStringLiteral("arrives later")); }, 10000));
    model.setAutoRefresh(false);
    appLog(QStringLiteral("not followed"));
    // Two ticks later the text still ends at the earlier line.
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    probe.start(LogViewerModel::RefreshIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return ticks >= 2; }, 10000));
    EXPECT_FALSE(model.text().contains(QStringLiteral("not followed")));
    ASSERT_TRUE(refreshed(model));
    EXPECT_TRUE(model.text().contains(QStringLiteral("not followed")));
}

} // namespace
} // namespace vantle::test
