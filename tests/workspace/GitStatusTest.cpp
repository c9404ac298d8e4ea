#include "workspace/ColorizedDiff.h"
#include "workspace/GitStatus.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QString z(std::initializer_list<const char *> records)
{
    QString text;
    for (const char *record : records)
        text += QString::fromUtf8(record) + QChar(0);
    return text;
}

TEST(GitStatusParse, reads_branch_and_splits_entries_into_staged_and_changes)
{
    const GitStatus status
        = GitStatus::parse(z({"## main...origin/main [ahead 1]", " M a.txt", "A  b.txt", "?? c.txt", "MM d.txt"}));

    EXPECT_EQ(status.branch, QStringLiteral("main"));
    ASSERT_EQ(status.staged.size(), 2);
    EXPECT_EQ(status.staged[0].path, QStringLiteral("b.txt"));
    EXPECT_EQ(status.staged[0].statusLetter(), QStringLiteral("A"));
    EXPECT_EQ(status.staged[1].path, QStringLiteral("d.txt"));
    EXPECT_EQ(status.staged[1].statusLetter(), QStringLiteral("M"));
    ASSERT_EQ(status.changes.size(), 3);
    EXPECT_EQ(status.changes[0].path, QStringLiteral("a.txt"));
    EXPECT_EQ(status.changes[0].statusLetter(), QStringLiteral("M"));
    EXPECT_EQ(status.changes[1].statusLetter(), QStringLiteral("U"));
    EXPECT_EQ(status.changes[2].path, QStringLiteral("d.txt"));
}

TEST(GitStatusParse, a_rename_keeps_both_paths_and_shows_old_arrow_new)
{
    const GitStatus status = GitStatus::parse(z({"## main", "R  dir é/new name.txt", "old \"name\".txt"}));

    ASSERT_EQ(status.staged.size(), 1);
    EXPECT_TRUE(status.changes.isEmpty());
    const GitChange &rename = status.staged.first();
    EXPECT_EQ(rename.path, QStringLiteral("old \"name\".txt -> dir é/new name.txt"));
    EXPECT_EQ(rename.newPath, QStringLiteral("dir é/new name.txt"));
    EXPECT_EQ(rename.oldPath, QStringLiteral("old \"name\".txt"));
    EXPECT_EQ(rename.fileName(), QStringLiteral("new name.txt"));
    EXPECT_EQ(rename.folder(), QStringLiteral("old \"name\".txt -> dir é"));
    EXPECT_EQ(GitChange::statusTint(rename.statusLetter()), GitChange::Tint::secondary);
}

TEST(GitStatusParse, headers_and_short_records)
{
    struct Case
    {
        const char *name;
        QString output;
        QString branch;
        int entries;
    };
    const Case cases[] = {
        {"detached head", z({"## HEAD (no branch)", " M a"}), QStringLiteral("HEAD (no branch)"), 1},
        {"no commits yet", z({"## No commits yet on main"}), QStringLiteral("No commits yet on main"), 0},
        {"no header", z({"?? x"}), QString(), 1},
        {"short and empty records", z({"## main", "M", "MM", ""}), QStringLiteral("main"), 0},
        {"both columns blank", z({"   odd"}), QString(), 0},
    };
    for (const Case &c : cases) {
        const GitStatus status = GitStatus::parse(c.output);
        EXPECT_EQ(status.branch, c.branch) << c.name;
        EXPECT_EQ(status.staged.size() + status.changes.size(), c.entries) << c.name;
    }
}

TEST(GitChangeDisplay, letters_tints_and_path_parts)
{
    struct Case
    {
        QChar index, work;
        QString path, letter, name, folder;
        GitChange::Tint tint;
    };
    const Case cases[] = {
        {u'?', u'?', QStringLiteral("new dir/"), QStringLiteral("U"), QStringLiteral("new dir"), QString(),
         GitChange::Tint::green},
        {u' ', u'D', QStringLiteral("gone.txt"), QStringLiteral("D"), QStringLiteral("gone.txt"), QString(),
         GitChange::Tint::red},
        {u'M', u'M', QStringLiteral("src/app/main.py"), QStringLiteral("M"), QStringLiteral("main.py"),
         QStringLiteral("src/app"), GitChange::Tint::yellow},
        {u'A', u' ', QStringLiteral("a.txt"), QStringLiteral("A"), QStringLiteral("a.txt"), QString(),
         GitChange::Tint::green},
        {u'U', u'U', QStringLiteral("both.txt"), QStringLiteral("U"), QStringLiteral("both.txt"), QString(),
         GitChange::Tint::green},
    };
    for (const Case &c : cases) {
        GitChange change{c.path, c.index, c.work, c.path, {}};
        EXPECT_EQ(change.statusLetter(), c.letter) << c.path.toStdString();
        EXPECT_EQ(change.fileName(), c.name) << c.path.toStdString();
        EXPECT_EQ(change.folder(), c.folder) << c.path.toStdString();
        EXPECT_EQ(GitChange::statusTint(c.letter), c.tint) << c.path.toStdString();
    }
}

TEST(ColorizedDiff, colours_each_line_by_its_start)
{
    using T = DiffLine::Tint;
    struct Case
    {
        const char *name;
        QString text;
        QList<DiffLine> lines;
    };
    const Case cases[] = {
        {"one changed line",
         QStringLiteral("--- a/f\n+++ b/f\n@@ -1 +1 @@\n-old\n+new\n"),
         {{QStringLiteral("--- a/f"), T::plain},
          {QStringLiteral("+++ b/f"), T::plain},
          {QStringLiteral("@@ -1 +1 @@"), T::cyan},
          {QStringLiteral("-old"), T::red},
          {QStringLiteral("+new"), T::green},
          {QString(), T::plain}}},
        {"bare signs and double plus",
         QStringLiteral("+\n-\n++x"),
         {{QStringLiteral("+"), T::green}, {QStringLiteral("-"), T::red}, {QStringLiteral("++x"), T::green}}},
        {"placeholder", QStringLiteral("(new untracked file)"), {{QStringLiteral("(new untracked file)"), T::plain}}},
        {"no textual diff", QStringLiteral("(no textual diff)"), {{QStringLiteral("(no textual diff)"), T::plain}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(colorizedDiff(c.text), c.lines) << c.name;
}

} // namespace
