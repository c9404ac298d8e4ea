/*
 * Checks that the .vantle folder in a project is kept out of git by an ignore file of its own.
 * prepare makes the folder and the file; keepOutOfCommits adds the file to a folder that is
 * already there and creates nothing otherwise. Both leave an existing ignore file as it is and
 * refuse a .vantle that is a link.
 */
#include "project/ProgramFolder.h"
#include "project/ProjectFiles.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using vantle::test::HostileProject;
using vantle::test::TempProject;

TEST(ProgramFolder, prepare_makes_the_folder_with_an_ignore_file_that_matches_everything_in_it)
{
    TempProject project;
    ASSERT_TRUE(ProgramFolder::prepare(ProjectFiles(project.path())));
    // The pattern also matches the ignore file itself, so git lists nothing from this folder and
    // the project's own .gitignore needs no entry.
    EXPECT_EQ(project.read(QStringLiteral(".vantle/.gitignore")), QByteArray("*\n"));
    // Again: nothing changes.
    ASSERT_TRUE(ProgramFolder::prepare(ProjectFiles(project.path())));
    EXPECT_EQ(QDir(project.filePath(QStringLiteral(".vantle"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".gitignore")});
}

TEST(ProgramFolder, keeping_out_of_commits_makes_no_folder_and_leaves_the_users_ignore_file)
{
    TempProject bare;
    // Having no folder counts as success, since there is nothing to keep out.
    EXPECT_TRUE(ProgramFolder::keepOutOfCommits(bare.path()));
    EXPECT_FALSE(QFileInfo::exists(bare.filePath(QStringLiteral(".vantle"))));

    TempProject older; // a folder an earlier version left without an ignore file
    older.write(QStringLiteral(".vantle/conversations/1-AB.json"), "{}");
    EXPECT_TRUE(ProgramFolder::keepOutOfCommits(older.path()));
    EXPECT_EQ(older.read(QStringLiteral(".vantle/.gitignore")), QByteArray("*\n"));

    TempProject chosen;
    // A narrower rule chosen by the user survives both calls, even though it leaves other files in
    // the folder visible to git.
    chosen.write(QStringLiteral(".vantle/.gitignore"), "conversations/\n");
    EXPECT_TRUE(ProgramFolder::keepOutOfCommits(chosen.path()));
    EXPECT_TRUE(ProgramFolder::prepare(ProjectFiles(chosen.path())));
    EXPECT_EQ(chosen.read(QStringLiteral(".vantle/.gitignore")), QByteArray("conversations/\n"));
}

TEST(ProgramFolder, a_linked_folder_is_never_written_through)
{
    TempProject project;
    QTemporaryDir outside;
    HostileProject hostile(project.path());
    ASSERT_TRUE(hostile.link(QStringLiteral(".vantle"), outside.path()));

    EXPECT_FALSE(ProgramFolder::keepOutOfCommits(project.path()));
    EXPECT_FALSE(ProgramFolder::prepare(ProjectFiles(project.path())));
    // Hidden entries are included because the file that must not turn up here, .gitignore, is a
    // hidden one.
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
