/*
 * These tests pin down how a console line becomes words, how a typed path becomes a full path,
 * which full paths count as inside the project, and how redirected output is written there. The
 * last step uses the two before it: writeRedirectOutput takes the typed target and a context, and
 * its results follow the same path and containment rules. The fixture gives each test its own
 * temporary project. Success is an empty optional and failure is a message, so the tests compare
 * against std::nullopt or the message text.
 */
#include "console/ConsolePaths.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vantle::test::TempProject;

namespace {

TEST(SplitShellWords, splits_at_blanks_and_joins_quotes)
{
    // Quotes join rather than split, so ab"c d"e is the one word "abc de", and a bare "" still
    // yields one empty word while blanks yield none. An unclosed quote runs to the end of the
    // line, which is why the apostrophe in it's disappears and takes "s fine" into the same word.
    // Inside double quotes an apostrophe is an ordinary character. A tab separates words, a
    // newline does not.
    const std::pair<QString, QStringList> cases[] = {
        {u"  a   b  "_qs, {u"a"_qs, u"b"_qs}},
        {u""_qs, {}},
        {u"    "_qs, {}},
        {u"ab\"c d\"e"_qs, {u"abc de"_qs}},
        {u"\"\""_qs, {u""_qs}},
        {u"echo it's fine"_qs, {u"echo"_qs, u"its fine"_qs}},
        {u"a \"x\ty\" 'p q'"_qs, {u"a"_qs, u"x\ty"_qs, u"p q"_qs}},
        {u"a \"unclosed rest  of"_qs, {u"a"_qs, u"unclosed rest  of"_qs}},
        {u"a\tb\nc"_qs, {u"a"_qs, u"b\nc"_qs}},
        {u"say \"it's\""_qs, {u"say"_qs, u"it's"_qs}},
    };
    for (const auto &[line, words] : cases)
        EXPECT_EQ(splitShellWords(line), words) << line.toStdString();
}

class ConsolePaths : public ::testing::Test
{
protected:
    TempProject project;
    // The first folder is the project, which "~/" stands for; the second is the working folder,
    // which other relative paths start from. They differ here so that a mix-up of the two shows.
    ConsolePathContext context() const { return {project.path(), project.path() + u"/sub"_qs}; }
};

TEST_F(ConsolePaths, resolves_typed_paths)
{
    const QString root = project.path();
    const ConsolePathContext ctx = context();
    EXPECT_EQ(resolveProjectPath(u"/etc/hosts"_qs, ctx), u"/etc/hosts"_qs);
    EXPECT_EQ(resolveProjectPath(u"~/src/a.txt"_qs, ctx), root + u"/src/a.txt"_qs);
    EXPECT_EQ(resolveProjectPath(u"~/"_qs, ctx), root + u"/"_qs);
    // Only "~/" is expanded. A lone "~" is an ordinary file name in the working folder.
    EXPECT_EQ(resolveProjectPath(u"~"_qs, ctx), root + u"/sub/~"_qs);
    // The ".." parts stay in the result. Whether they leave the project can only be judged once
    // links are followed, which is left to isInsideProjectFolder.
    EXPECT_EQ(resolveProjectPath(u"sub/../../x"_qs, ctx), root + u"/sub/sub/../../x"_qs);
    EXPECT_EQ(resolveProjectPath(u""_qs, ctx), root + u"/sub"_qs);
    // A project folder that already ends in a slash must not give a double slash.
    EXPECT_EQ(resolveProjectPath(u"~/x"_qs, {root + u"/"_qs, root}), root + u"/x"_qs);
}

TEST_F(ConsolePaths, confines_to_the_project_folder)
{
    const QString root = project.path();
    project.mkdir(u"sub"_qs);
    EXPECT_FALSE(isInsideProjectFolder(u"/etc/hosts"_qs, root));
    EXPECT_TRUE(isInsideProjectFolder(root, root));
    EXPECT_TRUE(isInsideProjectFolder(root + u"/"_qs, root));
    // Nothing on this path exists yet. It still counts as inside, or a redirect could never create
    // a new file.
    EXPECT_TRUE(isInsideProjectFolder(root + u"/not/yet/there.txt"_qs, root));
    EXPECT_TRUE(isInsideProjectFolder(root + u"/sub/../a"_qs, root));
    EXPECT_FALSE(isInsideProjectFolder(root + u"/sub/../../x"_qs, root));
    // The sibling folder's path starts with the same text as the root, so a bare prefix comparison
    // would wrongly accept it.
    EXPECT_FALSE(isInsideProjectFolder(root + u"2/a"_qs, root));
    // A missing folder still counts as one level: the first ".." cancels it, and the second climbs
    // above the root.
    EXPECT_FALSE(isInsideProjectFolder(root + u"/missing/../../x"_qs, root));
}

TEST_F(ConsolePaths, follows_symbolic_links_both_ways)
{
    const QString root = project.path();
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), root + u"/escape"_qs));
    // The target is read from the folder that holds the link, so "up" leads two levels above the
    // root.
    ASSERT_TRUE(QFile::link(u"../.."_qs, root + u"/up"_qs)); // relative link
    project.mkdir(u"real"_qs);
    ASSERT_TRUE(QFile::link(u"real"_qs, root + u"/alias"_qs));

    EXPECT_FALSE(isInsideProjectFolder(root + u"/escape"_qs, root));
    EXPECT_FALSE(isInsideProjectFolder(root + u"/escape/new.txt"_qs, root));
    EXPECT_FALSE(isInsideProjectFolder(root + u"/up/x"_qs, root));
    EXPECT_TRUE(isInsideProjectFolder(root + u"/alias/new/file"_qs, root));
    // "alias/.." is the parent of real, which is the project itself.
    EXPECT_TRUE(isInsideProjectFolder(root + u"/alias/../b"_qs, root));
    // Stepping back out of a part that does not exist reaches real links again.
    EXPECT_FALSE(isInsideProjectFolder(root + u"/nothere/../escape/x.txt"_qs, root));
    // Two missing levels and two steps back end at the root, where "escape" is the real link that
    // leads out.
    EXPECT_FALSE(isInsideProjectFolder(root + u"/no/deeper/../../escape"_qs, root));
    EXPECT_FALSE(isInsideProjectFolder(root + u"/no/../up/x"_qs, root));
    EXPECT_TRUE(isInsideProjectFolder(root + u"/no/../alias/new"_qs, root));
    // One step back from two missing levels ends in "no", so this "escape" is a new name in there
    // and not the link at the root.
    EXPECT_TRUE(isInsideProjectFolder(root + u"/no/deeper/../escape"_qs, root));

    // A project reached through a link still holds its own files.
    QTemporaryDir links;
    const QString linkedRoot = links.path() + u"/proj"_qs;
    ASSERT_TRUE(QFile::link(root, linkedRoot));
    EXPECT_TRUE(isInsideProjectFolder(root + u"/a.txt"_qs, linkedRoot));
    EXPECT_TRUE(isInsideProjectFolder(linkedRoot + u"/a.txt"_qs, root));
}

TEST_F(ConsolePaths, writes_and_appends_redirect_output)
{
    const ConsolePathContext ctx{project.path(), project.path()};
    // A newline is added unless the text already ends in one: "a" is stored as "a\n", "c\n" stays
    // as it is, and empty output becomes a single newline. Appending to a file that does not exist
    // creates it.
    EXPECT_EQ(writeRedirectOutput(u"a"_qs, u"out.txt"_qs, false, ctx), std::nullopt);
    EXPECT_EQ(project.read(u"out.txt"_qs), QByteArray("a\n"));
    EXPECT_EQ(writeRedirectOutput(u"b"_qs, u"out.txt"_qs, true, ctx), std::nullopt);
    EXPECT_EQ(project.read(u"out.txt"_qs), QByteArray("a\nb\n"));
    EXPECT_EQ(writeRedirectOutput(u"c\n"_qs, u"~/new.txt"_qs, true, ctx), std::nullopt);
    EXPECT_EQ(project.read(u"new.txt"_qs), QByteArray("c\n"));
    EXPECT_EQ(writeRedirectOutput(u""_qs, u"empty.txt"_qs, false, ctx), std::nullopt);
    EXPECT_EQ(project.read(u"empty.txt"_qs), QByteArray("\n"));
    EXPECT_EQ(writeRedirectOutput(u"é ✓"_qs, u"out.txt"_qs, false, ctx), std::nullopt);
    EXPECT_EQ(project.read(u"out.txt"_qs), QString(u"é ✓\n"_qs).toUtf8());
}

TEST_F(ConsolePaths, an_append_keeps_the_earlier_text_and_the_file_permissions)
{
    const ConsolePathContext ctx{project.path(), project.path()};
    project.write(u"run.sh"_qs, "#!/bin/sh\n");
    const QString script = project.filePath(u"run.sh"_qs);
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(script, executable));

    EXPECT_EQ(writeRedirectOutput(u"echo hi"_qs, u"run.sh"_qs, true, ctx), std::nullopt);
    EXPECT_EQ(project.read(u"run.sh"_qs), QByteArray("#!/bin/sh\necho hi\n"));
    // Other permission bits may be reported as well, so only the three set above are compared. An
    // append that swapped in a fresh file would have to carry them over.
    EXPECT_EQ(QFile::permissions(script) & executable, executable);
}

TEST_F(ConsolePaths, refuses_redirects_that_leave_the_project)
{
    const ConsolePathContext ctx{project.path(), project.path()};
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), project.filePath(u"escape"_qs)));
    // The target does not exist yet. Opening this link for writing would create it outside the
    // project, so the link has to be followed even when it leads to nothing.
    ASSERT_TRUE(QFile::link(outside.path() + u"/target.txt"_qs, project.filePath(u"dangling"_qs)));

    for (const QString &target : {outside.path() + u"/x.txt"_qs, u"../x.txt"_qs, u"escape/x.txt"_qs, u"dangling"_qs,
                                  u"nothere/../escape/x.txt"_qs, u"nothere/../dangling"_qs}) {
        EXPECT_EQ(writeRedirectOutput(u"x"_qs, target, false, ctx), u"cannot write outside the project"_qs)
            << target.toStdString();
        EXPECT_EQ(writeRedirectOutput(u"x"_qs, target, true, ctx), u"cannot write outside the project"_qs)
            << target.toStdString();
    }
    // A refusal message alone would not show that nothing had been created through the links
    // first.
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(ConsolePaths, reports_failed_writes_and_creates_no_folders)
{
    const ConsolePathContext ctx{project.path(), project.path()};
    const auto missing = writeRedirectOutput(u"x"_qs, u"nowhere/out.txt"_qs, false, ctx);
    ASSERT_TRUE(missing.has_value());
    // The message names the resolved path, not the typed one. Only its start is compared, which
    // leaves the wording of the reason open.
    EXPECT_TRUE(missing->startsWith(u"cannot write "_qs + project.path() + u"/nowhere/out.txt: "_qs))
        << missing->toStdString();
    EXPECT_FALSE(project.exists(u"nowhere"_qs));

    // An existing folder passes the containment check, so this failure comes from the write
    // itself.
    project.mkdir(u"folder"_qs);
    const auto folder = writeRedirectOutput(u"x"_qs, u"folder"_qs, false, ctx);
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->startsWith(u"cannot write "_qs)) << folder->toStdString();
}

TEST_F(ConsolePaths, writes_through_a_link_to_a_file_inside)
{
    const ConsolePathContext ctx{project.path(), project.path()};
    project.write(u"real.txt"_qs, "old\n");
    ASSERT_TRUE(QFile::link(u"real.txt"_qs, project.filePath(u"link.txt"_qs)));
    EXPECT_EQ(writeRedirectOutput(u"new"_qs, u"link.txt"_qs, false, ctx), std::nullopt);
    EXPECT_EQ(project.read(u"real.txt"_qs), QByteArray("new\n"));
    // The new text must land in real.txt with the link still in place. Replacing the file at the
    // link's own path would turn the link into a regular file and leave the old text in real.txt.
    EXPECT_TRUE(QFileInfo(project.filePath(u"link.txt"_qs)).isSymLink());
}

} // namespace
