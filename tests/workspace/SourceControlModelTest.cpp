#include "workspace/SourceControlModel.h"

#include "support/GitRepository.h"

#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

QStringList rowsOf(const QList<GitChange> &list)
{
    QStringList rows;
    for (const GitChange &change : list)
        rows << change.statusLetter() + u' ' + change.path;
    return rows;
}

class SourceControlModelTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        writeGitIdentity();
        openProject(project.path());
    }
    void TearDown() override { resetProjectRootForTesting(); }

    void openProject(const QString &folder) { projectStore.setCurrentRoot(QUrl::fromLocalFile(folder), true); }

    // Starts `action` and waits for the refresh it ends with.
    template<typename Action>
    bool settled(Action action)
    {
        QSignalSpy finished(&model, &SourceControlModel::refreshFinished);
        action();
        return waitUntil([&] { return !finished.isEmpty() && !model.busy(); }, 20000);
    }
    bool refreshed()
    {
        return settled([this] { model.refresh(); });
    }

    QString git(const QStringList &arguments) const { return gitIn(project.path(), arguments); }
    std::optional<GitChange> find(const QList<GitChange> &list, const QString &path) const
    {
        for (const GitChange &change : list)
            if (change.path == path)
                return change;
        return std::nullopt;
    }

    TempProject project;
    SourceControlModel model;
};

TEST_F(SourceControlModelTest, reads_branch_staged_changes_and_graph_of_a_real_repository)
{
    makeRepository(project, {QStringLiteral("a.txt"), QStringLiteral("d.txt")});
    project.write(QStringLiteral("a.txt"), "changed\n");
    project.write(QStringLiteral("b.txt"), "new\n");
    project.write(QStringLiteral("d.txt"), "staged\n");
    git({QStringLiteral("add"), QStringLiteral("b.txt"), QStringLiteral("d.txt")});
    project.write(QStringLiteral("d.txt"), "staged and changed again\n");
    project.write(QStringLiteral("c.txt"), "untracked\n");

    ASSERT_TRUE(refreshed());

    EXPECT_TRUE(model.isRepo());
    EXPECT_EQ(model.branch(), QStringLiteral("main"));
    EXPECT_EQ(rowsOf(model.staged()), (QStringList{QStringLiteral("A b.txt"), QStringLiteral("M d.txt")}));
    // git lists tracked entries before untracked ones.
    EXPECT_EQ(rowsOf(model.changes()),
              (QStringList{QStringLiteral("M a.txt"), QStringLiteral("M d.txt"), QStringLiteral("U c.txt")}));
    EXPECT_TRUE(model.graph().contains(QStringLiteral("first"))) << model.graph().toStdString();
    EXPECT_TRUE(model.graph().startsWith(u'*')) << model.graph().toStdString();
}

TEST_F(SourceControlModelTest, spaced_and_accented_paths_and_a_rename_are_exact_and_unstage_as_a_pair)
{
    makeRepository(project, {QStringLiteral("old name é.txt"), QStringLiteral("keep.txt")});
    project.mkdir(QStringLiteral("dir é"));
    git({QStringLiteral("mv"), QStringLiteral("old name é.txt"), QStringLiteral("dir é/new \"name\".txt")});
    project.write(QStringLiteral("spaced é/inner.txt"), "x\n");

    ASSERT_TRUE(refreshed());
    ASSERT_EQ(rowsOf(model.staged()), QStringList{QStringLiteral("R old name é.txt -> dir é/new \"name\".txt")});
    EXPECT_EQ(rowsOf(model.changes()), QStringList{QStringLiteral("U spaced é/")});

    ASSERT_TRUE(settled([&] { model.unstage(model.staged().first()); }));
    EXPECT_TRUE(model.staged().isEmpty()) << rowsOf(model.staged()).join(u'|').toStdString();
    EXPECT_EQ(rowsOf(model.changes()), (QStringList{QStringLiteral("D old name é.txt"), QStringLiteral("U dir é/"),
                                                    QStringLiteral("U spaced é/")}));

    ASSERT_TRUE(settled([&] { model.stage(*find(model.changes(), QStringLiteral("spaced é/"))); }));
    EXPECT_EQ(rowsOf(model.staged()), QStringList{QStringLiteral("A spaced é/inner.txt")});
}

TEST_F(SourceControlModelTest, a_detached_head_and_a_folder_without_repository)
{
    makeRepository(project, {QStringLiteral("a.txt")});
    git({QStringLiteral("checkout"), QStringLiteral("--detach")});
    project.write(QStringLiteral("a.txt"), "changed\n");
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(model.branch(), QStringLiteral("HEAD (no branch)"));
    const QString graph = model.graph();

    QTemporaryDir plain;
    openProject(plain.path());
    ASSERT_TRUE(refreshed());

    EXPECT_FALSE(model.isRepo());
    EXPECT_EQ(model.branch(), QStringLiteral("HEAD (no branch)"));
    EXPECT_EQ(rowsOf(model.changes()), QStringList{QStringLiteral("M a.txt")});
    EXPECT_EQ(model.graph(), graph);

    openProject(project.path());
    ASSERT_TRUE(refreshed());
    EXPECT_TRUE(model.isRepo());
}

TEST_F(SourceControlModelTest, operations_change_the_repository)
{
    makeRepository(project, {QStringLiteral("tracked é.txt"), QStringLiteral("other.txt")});
    project.write(QStringLiteral("tracked é.txt"), "edited\n");
    project.write(QStringLiteral("new file.txt"), "new\n");
    ASSERT_TRUE(refreshed());

    ASSERT_TRUE(settled([&] { model.discard(*find(model.changes(), QStringLiteral("tracked é.txt"))); }));
    EXPECT_EQ(project.read(QStringLiteral("tracked é.txt")), QByteArray("tracked é.txt\n"));

    ASSERT_TRUE(settled([&] { model.stageAll(); }));
    EXPECT_EQ(rowsOf(model.staged()), QStringList{QStringLiteral("A new file.txt")});
    EXPECT_TRUE(model.changes().isEmpty());

    model.setCommitMessage(QStringLiteral("  add the new file \n"));
    ASSERT_TRUE(settled([&] { model.commit(); }));
    EXPECT_EQ(git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).trimmed(),
              QStringLiteral("add the new file"));
    EXPECT_TRUE(model.commitMessage().isEmpty());
    EXPECT_TRUE(model.commitError().isEmpty());
    EXPECT_TRUE(model.staged().isEmpty());
}

TEST_F(SourceControlModelTest, stage_all_leaves_the_programs_own_folder_out)
{
    makeRepository(project, {QStringLiteral("a.txt")});
    // What an agent run and a saved chat leave in a folder made before it had an ignore file.
    project.write(QStringLiteral(".vantle/stream.txt"), "live text");
    project.write(QStringLiteral(".vantle/conversations/1760000000-6F1C2D3E.json"), "{}");
    project.write(QStringLiteral("notes.txt"), "mine\n");
    ASSERT_TRUE(refreshed());

    ASSERT_TRUE(settled([&] { model.stageAll(); }));

    EXPECT_EQ(rowsOf(model.staged()), QStringList{QStringLiteral("A notes.txt")});
    EXPECT_TRUE(model.changes().isEmpty()) << rowsOf(model.changes()).join(u',').toStdString();
    EXPECT_EQ(git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}).trimmed(),
              QStringLiteral("notes.txt"));
}

TEST_F(SourceControlModelTest, a_refused_commit_keeps_the_message_and_shows_what_git_said)
{
    makeRepository(project, {QStringLiteral("a.txt")});
    refuseCommitsInUsersHook("hook: tests must pass first");
    project.write(QStringLiteral("a.txt"), "edited\n");
    git({QStringLiteral("add"), QStringLiteral("a.txt")});
    ASSERT_TRUE(refreshed());
    model.setCommitMessage(QStringLiteral("try"));

    ASSERT_TRUE(settled([&] { model.commit(); }));

    EXPECT_EQ(model.commitMessage(), QStringLiteral("try"));
    EXPECT_TRUE(model.commitError().contains(QStringLiteral("hook: tests must pass first")))
        << model.commitError().toStdString();
    EXPECT_EQ(rowsOf(model.staged()), QStringList{QStringLiteral("M a.txt")});
}

TEST_F(SourceControlModelTest, a_blank_message_or_nothing_staged_starts_no_commit)
{
    makeRepository(project, {QStringLiteral("a.txt")});
    project.write(QStringLiteral("a.txt"), "edited\n");
    ASSERT_TRUE(refreshed());
    QSignalSpy busy(&model, &SourceControlModel::busyChanged);

    model.setCommitMessage(QStringLiteral("nothing staged"));
    model.commit();
    git({QStringLiteral("add"), QStringLiteral("a.txt")});
    ASSERT_TRUE(refreshed());
    model.setCommitMessage(QStringLiteral(" \n\t\n "));
    model.commit();

    EXPECT_TRUE(busy.isEmpty());
    EXPECT_EQ(model.commitMessage(), QStringLiteral(" \n\t\n "));
}

TEST_F(SourceControlModelTest, discarding_untracked_items_stays_inside_the_project_and_keeps_link_targets)
{
    makeRepository(project, {QStringLiteral("a.txt")});
    QTemporaryDir outside;
    QFile(outside.filePath(QStringLiteral("precious.txt"))).open(QIODevice::WriteOnly);
    project.write(QStringLiteral("build out/deep/x.o"), "obj\n");
    QFile::link(outside.path(), project.filePath(QStringLiteral("build out/deep/outside-link")));
    QFile::link(outside.path(), project.filePath(QStringLiteral("linked")));
    ASSERT_TRUE(refreshed());

    ASSERT_TRUE(settled([&] { model.discard(*find(model.changes(), QStringLiteral("build out/"))); }));
    ASSERT_TRUE(settled([&] { model.discard(*find(model.changes(), QStringLiteral("linked"))); }));
    const GitChange escaping{
        QStringLiteral("../x"), u'?', u'?', QStringLiteral("../") + QDir(outside.path()).dirName(), {}};
    ASSERT_TRUE(settled([&] { model.discard(escaping); }));

    EXPECT_FALSE(project.exists(QStringLiteral("build out")));
    EXPECT_FALSE(QFileInfo(project.filePath(QStringLiteral("linked"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("precious.txt"))));
    EXPECT_TRUE(model.changes().isEmpty());
}

TEST_F(SourceControlModelTest, init_makes_a_repository)
{
    ASSERT_TRUE(refreshed());
    ASSERT_FALSE(model.isRepo());

    ASSERT_TRUE(settled([&] { model.initRepository(); }));

    EXPECT_TRUE(model.isRepo());
    EXPECT_TRUE(QFileInfo(project.filePath(QStringLiteral(".git"))).isDir());
    EXPECT_EQ(model.branch(), QStringLiteral("No commits yet on main"));
}

TEST_F(SourceControlModelTest, diffs_of_entries)
{
    makeRepository(project, {QStringLiteral("src/app/main.c"), QStringLiteral("both.txt")});
    project.write(QStringLiteral("both.txt"), "staged line\n");
    git({QStringLiteral("add"), QStringLiteral("both.txt")});
    project.write(QStringLiteral("both.txt"), "worktree line\n");
    project.write(QStringLiteral("fresh.txt"), "new\n");
    ASSERT_TRUE(refreshed());
    struct Case
    {
        GitChange change;
        QString title;
        QString contains;
    };
    const Case cases[] = {
        {*find(model.changes(), QStringLiteral("fresh.txt")), QStringLiteral("fresh.txt"),
         QStringLiteral("(new untracked file)")},
        {*find(model.staged(), QStringLiteral("both.txt")), QStringLiteral("both.txt"), QStringLiteral("+staged line")},
        {{QStringLiteral("src/app/main.c"), u' ', u'M', QStringLiteral("src/app/main.c"), {}},
         QStringLiteral("main.c"),
         QStringLiteral("(no textual diff)")},
    };
    for (const Case &c : cases) {
        model.clearDiff();
        model.loadDiff(c.change);
        ASSERT_TRUE(waitUntil([&] { return model.diff().has_value(); }, 15000)) << c.title.toStdString();
        EXPECT_EQ(model.diff()->title, c.title);
        EXPECT_TRUE(model.diff()->text.contains(c.contains)) << model.diff()->text.toStdString();
        EXPECT_FALSE(model.diff()->text.contains(QStringLiteral("worktree line")));
    }
}

} // namespace
