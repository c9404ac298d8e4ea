/*
 * Tests a file memory that decodes a file again only when its content has changed. Each test looks
 * at a file, changes it or leaves it alone, looks again, and counts the decoder calls to tell a
 * remembered value from a fresh one. The current time is passed in, so a test decides whether the
 * file's stamp counts as settled without having to wait. The last test fills in stamps by hand and
 * checks that rule alone.
 */
#include "project/RememberedFile.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using vantle::test::TempProject;

namespace {

// A 64-bit value, so that products such as 3600 * SecondNs, which is 3.6 million million, do not
// overflow an int.
constexpr qint64 SecondNs = qint64(1000) * 1000 * 1000;
const QString Name = QStringLiteral(".vantle/todos.json");

// A file's modification time, set to a whole second of the past.
void setModified(const TempProject &project, qint64 secondsSinceEpoch)
{
    // The first entry is the access time and the second the modification time. With the
    // nanoseconds at 0, two calls with the same second give identical times. The status change
    // time cannot be set this way: the call itself moves it to the present.
    const timespec times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(project.filePath(Name)).constData(), times, 0), 0);
}

// Overwrites the file in place: the same inode.
void overwrite(const TempProject &project, const QByteArray &content)
{
    QFile file(project.filePath(Name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// Writes a new file beside it and renames it over the name: a new inode.
void replace(const TempProject &project, const QByteArray &content)
{
    project.write(QStringLiteral(".vantle/todos.new"), content);
    // The rename stays within one folder and replaces the old name in a single step, so there is
    // no moment without a file.
    ASSERT_EQ(::rename(QFile::encodeName(project.filePath(QStringLiteral(".vantle/todos.new"))).constData(),
                       QFile::encodeName(project.filePath(Name)).constData()),
              0);
}

// The counter sits behind a pointer because each look gets a new temporary decoder, while the
// count has to last for the whole test.
struct CountingDecoder
{
    int *calls;
    QString operator()(const QByteArray &bytes) const
    {
        ++*calls;
        return QString::fromUtf8(bytes);
    }
};

// An hour after now: every file written so far looks settled.
qint64 anHourLater()
{
    return FileStamp::realTimeNs() + 3600 * SecondNs;
}

} // namespace

// Each row keeps part of the stamp equal. `bravo` has the 5 bytes of `alpha` but a later time,
// `charlie` has the same time but 7 bytes, and `delta` matches in both, which leaves the inode and
// the status change time to give it away.
TEST(RememberedFile, a_change_is_read_even_where_the_stamp_keeps_the_size_or_the_modification_time)
{
    const qint64 past = FileStamp::realTimeNs() / SecondNs - 3600;
    struct Row
    {
        const char *name;
        std::function<void(const TempProject &)> change;
    };
    const Row rows[] = {
        {"the same size, a new modification time",
         [past](const TempProject &project) {
             overwrite(project, "bravo");
             setModified(project, past + 1);
         }},
        {"the same modification time, another size",
         [past](const TempProject &project) {
             overwrite(project, "charlie");
             setModified(project, past);
         }},
        {"the same size and modification time, another file renamed over it",
         [past](const TempProject &project) {
             replace(project, "delta");
             setModified(project, past);
         }},
    };
    for (const Row &row : rows) {
        TempProject project;
        project.write(Name, "alpha");
        setModified(project, past);
        const ProjectFiles files(project.path());
        RememberedFile<QString> memory;
        int decoded = 0;
        ASSERT_EQ(memory.refreshAt(files, Name, CountingDecoder{&decoded}, anHourLater()), QStringLiteral("alpha"))
            << row.name;

        row.change(project);

        // Read back from disk, so the rows need not repeat the text they write.
        const QString expected = QString::fromUtf8(project.read(Name));
        EXPECT_EQ(memory.refreshAt(files, Name, CountingDecoder{&decoded}, anHourLater()), expected) << row.name;
        // One call for `alpha` and one for the new content. A count of 1 would mean that the old
        // value was served again.
        EXPECT_EQ(decoded, 2) << row.name;
    }
}

// Three looks at the same bytes must cost one decoder call. In the first row the clock is read
// anew for each look, so the file is still recent and its stamp alone cannot prove that nothing
// changed, yet the decoder must not run again.
TEST(RememberedFile, unchanged_bytes_are_decoded_once_whether_the_file_is_settled_or_just_written)
{
    TempProject project;
    project.write(Name, "[1, 2, 3]");
    const ProjectFiles files(project.path());
    const struct
    {
        const char *name;
        std::function<qint64()> now;
    } rows[] = {{"just written", [] { return FileStamp::realTimeNs(); }}, {"settled", anHourLater}};
    for (const auto &row : rows) {
        RememberedFile<QString> memory;
        int decoded = 0;
        for (int look = 0; look < 3; ++look)
            EXPECT_EQ(memory.refreshAt(files, Name, CountingDecoder{&decoded}, row.now()), QStringLiteral("[1, 2, 3]"))
                << row.name;
        EXPECT_EQ(decoded, 1) << row.name;
    }
}

TEST(RememberedFile, a_file_that_goes_or_turns_into_a_fifo_or_a_link_is_nothing_there_at_once)
{
    TempProject project;
    const ProjectFiles files(project.path());
    const QString path = project.filePath(Name);
    const struct
    {
        const char *name;
        std::function<bool()> plant;
    } rows[] = {
        {"removed", [&] { return QFile::remove(path); }},
        {"a FIFO", [&] { return QFile::remove(path) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to a regular file",
         [&] {
             project.write(QStringLiteral("elsewhere.json"), "[9]");
             // The name must be free before the link is made, as QFile::link does not overwrite.
             // The target holds valid text, so an empty result shows that the link was not
             // followed.
             return QFile::remove(path) && QFile::link(project.filePath(QStringLiteral("elsewhere.json")), path);
         }},
    };
    for (const auto &row : rows) {
        project.write(Name, "[1]");
        setModified(project, FileStamp::realTimeNs() / SecondNs - 3600);
        RememberedFile<QString> memory;
        int decoded = 0;
        ASSERT_EQ(memory.refreshAt(files, Name, CountingDecoder{&decoded}, anHourLater()), QStringLiteral("[1]"))
            << row.name;
        ASSERT_TRUE(row.plant()) << row.name;

        EXPECT_EQ(memory.refreshAt(files, Name, CountingDecoder{&decoded}, anHourLater()), QString()) << row.name;
        // The stamp must go along with the value, so that nothing of the old `[1]` is left to
        // compare with.
        EXPECT_FALSE(memory.stamp()) << row.name;
        // Clears what the row planted. Otherwise the next round's write would go into the FIFO or
        // through the link instead of making a regular file.
        QFile::remove(path);
    }
}

// A stamp is settled when both its times lie more than CoarsestStepNs before `now`; exactly one
// step is not enough. The status change time matters because a tool can set the modification time
// back, but doing so renews the status change.
TEST(FileStamp, is_settled_only_once_the_coarsest_clock_step_has_passed_since_its_last_change)
{
    const qint64 now = 1'700'000'000 * SecondNs;
    const struct
    {
        const char *name;
        qint64 modified;
        qint64 changed;
        bool settled;
    } rows[] = {
        {"both long ago", now - 10 * SecondNs, now - 10 * SecondNs, true},
        {"modified just now", now - SecondNs, now - 10 * SecondNs, false},
        {"status changed just now (a tool put the time back)", now - 10 * SecondNs, now - SecondNs, false},
        {"one clock step ago exactly", now - FileStamp::CoarsestStepNs, now - FileStamp::CoarsestStepNs, false},
        {"in the future", now + SecondNs, now + SecondNs, false},
    };
    for (const auto &row : rows) {
        FileStamp stamp;
        stamp.modifiedNs = row.modified;
        stamp.changedNs = row.changed;
        EXPECT_EQ(stamp.settledBefore(now), row.settled) << row.name;
    }
}
