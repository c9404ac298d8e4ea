/*
 * Tests a log that writes one file per day. A message is stamped on the caller's side and written
 * later by a serial queue, so each test waits for that queue with flush() before it reads a file.
 * The clock is fixed by the fixture, which makes stamps and file names known in advance. The
 * reading side, which lists, measures, deletes and returns the tail, is tested on files the tests
 * write themselves.
 */
#include "core/AppLog.h"
#include "platform/AppPaths.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "support/BoundByFileModes.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// The marker text keeps a missing file apart from an empty one in a failed comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the folder when needed. The bytes are on disk once this returns, because `file` closes
// as it goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The queue runs its jobs in order, so an empty job that has finished means that the messages
// logged before it have been written.
void flush()
{
    appLogQueue().sync([] {});
}

class AppLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setAppLogClockForTesting([this] { return clock; });
    }
    void TearDown() override
    {
        // The queue is drained before the clock is taken away: a waiting line still asks for the
        // day, and the hook reads a field of this fixture.
        flush();
        setAppLogClockForTesting({});
    }

    // Read at every call, so a test moves time by assigning to it.
    QDateTime clock = at(2025, 3, 7, 9, 5, 3, 7);
};

TEST_F(AppLogTest, first_message_of_the_day_creates_folder_and_file_with_stamped_line)
{
    ASSERT_FALSE(QDir(appLogFolder()).exists());

    // The percent sign and the emoji show that the text is not taken as a format and is stored as
    // UTF-8.
    appLog(QStringLiteral("🟢 EdgeServer: backend ready (50%)"));
    flush();

    EXPECT_EQ(appLogFileForToday(), AppPaths::documentsDir() + QStringLiteral("/logs/app-2025-03-07.log"));
    EXPECT_EQ(readFile(appLogFileForToday()),
              QStringLiteral("09:05:03.007  🟢 EdgeServer: backend ready (50%)\n").toUtf8());
}

// The switch changes between calls with no flush, so the setting must count at the time of the
// call; read only at writing time, it could let "two" through.
TEST_F(AppLogTest, switched_off_writes_nothing_and_a_missing_key_counts_as_on)
{
    appLog(QStringLiteral("one"));
    UserDefaults::standard().setValue(QString::fromLatin1(LoggingEnabledKey), false);
    appLog(QStringLiteral("two"));
    UserDefaults::standard().setValue(QString::fromLatin1(LoggingEnabledKey), true);
    appLog(QStringLiteral("three"));
    flush();

    EXPECT_EQ(readFile(appLogFileForToday()), "09:05:03.007  one\n09:05:03.007  three\n");
}

// Line feeds, carriage returns and the two Unicode separators are written as visible escapes, so a
// break inside a message can't look like the start of another entry.
TEST_F(AppLogTest, a_message_is_one_line_whatever_breaks_it_holds)
{
    appLog(QStringLiteral("a"));
    appLog(QStringLiteral("b\nsecond half"));
    appLog(QStringLiteral("c\r\nstill c"));
    appLog(QStringLiteral("d\u2028e\u2029f"));
    flush();

    EXPECT_EQ(readFile(appLogFileForToday()),
              "09:05:03.007  a\n09:05:03.007  b\\nsecond half\n09:05:03.007  c\\r\\nstill c\n"
              "09:05:03.007  d\\u2028e\\u2029f\n");
}

TEST_F(AppLogTest, tail_counts_pieces_split_at_line_feeds)
{
    EXPECT_EQ(appLogToday(), QString::fromLatin1(NoLogEntriesToday));
    EXPECT_EQ(appLogTail(5), QString::fromLatin1(NoLogEntriesToday));

    // A day file written by an earlier build, whose lines could hold breaks.
    const QByteArray whole = "09:05:03.007  a\n09:05:03.007  b\nsecond half\n09:05:03.007  c\r\nstill c\n";
    writeFile(appLogFileForToday(), whole);

    // Splitting at line feeds gives five pieces, and a lone carriage return does not split. The
    // last two are "c" with its carriage return and "still c"; asking for three adds "second
    // half", although it has no stamp of its own.
    EXPECT_EQ(appLogToday(), QString::fromLatin1(whole));
    EXPECT_EQ(appLogTail(0), QString());
    EXPECT_EQ(appLogTail(2), QStringLiteral("09:05:03.007  c\r\nstill c\n"));
    EXPECT_EQ(appLogTail(3), QStringLiteral("second half\n09:05:03.007  c\r\nstill c\n"));
    EXPECT_EQ(appLogTail(100), QString::fromLatin1(whole));
}

// A file that exists but is empty gives empty text, not the notice used when the day has no file.
TEST_F(AppLogTest, empty_day_file_reads_as_empty_text)
{
    writeFile(appLogFileForToday(), {});
    EXPECT_EQ(appLogToday(), QString());
    EXPECT_EQ(appLogTail(150), QString());
}

TEST_F(AppLogTest, lists_deletes_and_sizes_only_what_the_part_says)
{
    const QString folder = appLogFolder();
    writeFile(folder + QStringLiteral("/app-2025-03-07.log"), "x\n");
    writeFile(folder + QStringLiteral("/app-2025-03-08.log"), "yy\n");
    writeFile(folder + QStringLiteral("/notes.txt"), "12345");
    writeFile(folder + QStringLiteral("/OLD.LOG"), "z");

    const QStringList files = appLogFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("app-2025-03-08.log")));
    EXPECT_TRUE(files[1].endsWith(QStringLiteral("app-2025-03-07.log")));

    // The size counts every file in the folder, 2 + 3 + 5 + 1 bytes, while listing and deleting
    // take only the two day files, which leaves 5 + 1.
    EXPECT_EQ(appLogsTotalSize(), 2 + 3 + 5 + 1);
    EXPECT_EQ(deleteAppLogs(), 2);
    EXPECT_EQ(appLogsTotalSize(), 5 + 1);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/notes.txt")));
}

TEST_F(AppLogTest, readers_of_a_missing_folder_see_nothing)
{
    EXPECT_TRUE(appLogFiles().isEmpty());
    EXPECT_EQ(deleteAppLogs(), 0);
    EXPECT_EQ(appLogsTotalSize(), 0);
    EXPECT_FALSE(QDir(appLogFolder()).exists()) << "readers never create the folder";
}

TEST_F(AppLogTest, line_stamped_before_midnight_and_written_after_goes_to_the_new_day)
{
    clock = at(2025, 3, 7, 23, 59, 59, 999);
    std::atomic<bool> release = false;
    // This job keeps the queue busy so that the next message is stamped but not yet written. The
    // clock has to move before `release` is set, since the writer picks the day's file as soon as
    // it is let go.
    appLogQueue().async([&release] {
        while (!release)
            std::this_thread::yield();
    });
    appLog(QStringLiteral("late"));
    clock = at(2025, 3, 8, 0, 0, 0, 1);
    release = true;
    flush();

    EXPECT_EQ(readFile(appLogFolder() + QStringLiteral("/app-2025-03-08.log")), "23:59:59.999  late\n");
    EXPECT_FALSE(QFile::exists(appLogFolder() + QStringLiteral("/app-2025-03-07.log")));
}

TEST_F(AppLogTest, lines_from_many_threads_arrive_whole)
{
    constexpr int threads = 8;
    constexpr int perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                appLog(QStringLiteral("worker %1 line %2 %3").arg(t).arg(i).arg(QString(40, QLatin1Char('x'))));
        });
    }
    // All workers must have finished before the flush, which covers only messages queued before
    // it.
    for (auto &worker : workers)
        worker.join();
    flush();

    const QStringList lines
        = QString::fromUtf8(readFile(appLogFileForToday())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), threads * perThread);
    // Anchored at both ends, so two lines run together or one cut short would not match. The order
    // between threads is left open; only the number, 8 times 200, and the shape are checked.
    const QRegularExpression shape(QStringLiteral("^09:05:03\\.007  worker \\d line \\d+ x{40}$"));
    for (const QString &line : lines)
        ASSERT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
}

TEST_F(AppLogTest, day_file_that_cannot_be_opened_keeps_its_lines)
{
    appLog(QStringLiteral("kept"));
    flush();
    QFile::setPermissions(appLogFileForToday(), QFileDevice::ReadOwner);

    // The log opens its file on a thread of its own: that thread is the one
    // held to the file's mode.
    std::optional<vantle::test::BoundByFileModes> boundByModes;
    appLogQueue().sync([&] { boundByModes.emplace(); });
    appLog(QStringLiteral("dropped"));
    // Runs after the write of "dropped", as the queue keeps its order, and ends the hold on the
    // thread that took it.
    appLogQueue().sync([&] { boundByModes.reset(); });

    EXPECT_EQ(readFile(appLogFileForToday()), "09:05:03.007  kept\n");
}

} // namespace
