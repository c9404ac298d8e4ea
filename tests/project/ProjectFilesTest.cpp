/*
 * Checks that ProjectFiles keeps its writes, appends, removals and reads inside one folder,
 * addressed by relative paths. Several tests plant a link or pipe, call a method on it, and then
 * look at the file outside to confirm that it was left alone. A link at the target itself is
 * handled differently by operation: write replaces it, while append and read refuse it. Refusals
 * come back as false, an empty path or nullopt.
 */
#include "project/ProjectFiles.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using vantle::test::HostileProject;
using vantle::test::TempProject;

TEST(ProjectFiles, writes_whole_files_creating_folders_and_leaves_no_temporaries)
{
    TempProject project;
    const ProjectFiles files(project.path());

    ASSERT_TRUE(files.write(QStringLiteral(".vantle/screenshots/a.png"), "one"));
    // The second write goes to an existing file and must replace the contents whole, giving "two"
    // and not "onetwo".
    ASSERT_TRUE(files.write(QStringLiteral(".vantle/screenshots/a.png"), "two"));

    EXPECT_EQ(project.read(QStringLiteral(".vantle/screenshots/a.png")), QByteArray("two"));
    // QDir::Hidden makes the listing include dot files, so a leftover temporary with such a name
    // would also fail the comparison.
    EXPECT_EQ(QDir(project.filePath(QStringLiteral(".vantle/screenshots"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("a.png")});
}

TEST(ProjectFiles, never_writes_through_a_linked_folder)
{
    TempProject project;
    QTemporaryDir elsewhere;
    // Here the link is a parent folder, not the target, so every path under .vantle would land in
    // the other folder if it were followed.
    ASSERT_TRUE(QFile::link(elsewhere.path(), project.filePath(QStringLiteral(".vantle"))));
    const ProjectFiles files(project.path());

    EXPECT_FALSE(files.write(QStringLiteral(".vantle/perm_response.json"), "{}"));
    EXPECT_FALSE(files.makeFolder(QStringLiteral(".vantle/screenshots")));
    // A false result alone does not prove that nothing was written, so the outside folder is
    // checked as well.
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("perm_response.json"))));

    QFile victim(elsewhere.filePath(QStringLiteral("stream.txt")));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();
    // The name does exist through the link, so a remove that followed it would delete the outside
    // file.
    EXPECT_FALSE(files.remove(QStringLiteral(".vantle/stream.txt")));
    EXPECT_TRUE(victim.exists());
}

TEST(ProjectFiles, a_link_at_the_target_is_replaced_not_written_through)
{
    TempProject project;
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("bashrc"));
    {
        // The inner scope closes the file, flushing its text to disk before the link is made and
        // the write runs.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    project.mkdir(QStringLiteral(".vantle"));
    ASSERT_TRUE(QFile::link(victim, project.filePath(QStringLiteral(".vantle/cancel.flag"))));
    const ProjectFiles files(project.path());

    // Empty contents are a valid write: the call succeeds and leaves a file behind.
    ASSERT_TRUE(files.write(QStringLiteral(".vantle/cancel.flag"), QByteArray()));

    QFile original(victim);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), QByteArray("keep me"));
    // The link itself has been replaced by an ordinary entry, which is why the outside file keeps
    // its text.
    EXPECT_FALSE(QFileInfo(project.filePath(QStringLiteral(".vantle/cancel.flag"))).isSymLink());
}

TEST(ProjectFiles, appends_only_to_a_regular_file)
{
    TempProject project;
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("log"));
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(victim).open(QIODevice::WriteOnly);
    project.mkdir(QStringLiteral(".vantle"));
    ASSERT_TRUE(QFile::link(victim, project.filePath(QStringLiteral(".vantle/voice-transcript.md"))));
    const ProjectFiles files(project.path());

    EXPECT_FALSE(files.append(QStringLiteral(".vantle/voice-transcript.md"), "x"));
    EXPECT_EQ(QFileInfo(victim).size(), 0);
    // Append does not create a file, so a write has to come first, as the next lines do.
    EXPECT_FALSE(files.append(QStringLiteral(".vantle/missing.md"), "x"));
    ASSERT_TRUE(files.write(QStringLiteral(".vantle/t.md"), "a"));
    ASSERT_TRUE(files.append(QStringLiteral(".vantle/t.md"), "b"));
    EXPECT_EQ(project.read(QStringLiteral(".vantle/t.md")), QByteArray("ab"));
}

TEST(ProjectFiles, paths_that_leave_the_folder_are_refused)
{
    TempProject project;
    // The root is one level down so that "../escape.txt" would land in the temporary project,
    // where the check at the end can see it.
    const ProjectFiles files(project.path() + QStringLiteral("/inner"));
    project.mkdir(QStringLiteral("inner"));

    // "a//b" and "./a" would stay inside the folder but are refused too: a path has to be in plain
    // form already, not merely resolve to somewhere inside.
    for (const char *path : {"../escape.txt", "/etc/passwd", ".vantle/../../escape.txt", "", "a//b", "./a"}) {
        EXPECT_FALSE(files.write(QString::fromLatin1(path), "x")) << path;
        EXPECT_TRUE(files.absolutePath(QString::fromLatin1(path)).isEmpty()) << path;
    }
    EXPECT_FALSE(project.exists(QStringLiteral("escape.txt")));
}

TEST(ProjectFiles, safe_file_names)
{
    // A dot within a name is accepted; below, "." and ".." as whole names are not.
    for (const char *name : {"abc", "A1-B2", "shot.1", "é"})
        EXPECT_TRUE(ProjectFiles::isSafeFileName(QString::fromUtf8(name))) << name;
    for (const char *name : {"", ".", "..", "a/b", "../x", "a\nb"})
        EXPECT_FALSE(ProjectFiles::isSafeFileName(QString::fromUtf8(name))) << name;
    // Length counts as well: 201 ordinary letters are refused.
    EXPECT_FALSE(ProjectFiles::isSafeFileName(QString(201, u'a')));
}

TEST(ProjectFiles, what_a_project_can_plant_under_a_read_name_is_nothing_there_at_once)
{
    TempProject project;
    HostileProject hostile(project.path());
    project.write(QStringLiteral("real.txt"), "real");
    ASSERT_TRUE(hostile.link(QStringLiteral(".vantle/active-venv"), QStringLiteral("/dev/zero")));
    // This link stays inside the project and leads to a readable file, yet the read must still
    // yield nothing. ProjectFileReader is more lenient and reads such a link.
    ASSERT_TRUE(hostile.link(QStringLiteral(".vantle/think.txt"), QStringLiteral("../real.txt")));
    for (const char *name : {".vantle/stream.txt", ".vantle/todos.json", ".vantle/live_usage.json", "fifo/active-venv"})
        ASSERT_TRUE(hostile.fifo(QString::fromLatin1(name)));
    // Sparse: one byte past the cap without taking the disk space.
    QFile big(project.filePath(QStringLiteral(".vantle/huge.txt")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(ProjectFiles::MaxReadBytes + 1));
    big.close();

    const ProjectFiles files(project.path());
    for (const char *name : {".vantle/active-venv", ".vantle/think.txt", ".vantle/stream.txt", ".vantle/todos.json",
                             ".vantle/live_usage.json", "fifo/active-venv", ".vantle/huge.txt"}) {
        // Seeded with a value so that nullopt can come only from the call; a read that never
        // finished would leave the seed in place.
        std::optional<QByteArray> read = QByteArray("not read");
        EXPECT_TRUE(hostile.returnsWithin(30000, [&] { read = files.read(QString::fromLatin1(name)); })) << name;
        EXPECT_EQ(read, std::nullopt) << name;
    }
    // An ordinary file in the same project is still read, so the results above are not a blanket
    // refusal.
    EXPECT_EQ(files.read(QStringLiteral("real.txt")), QByteArray("real"));
}
