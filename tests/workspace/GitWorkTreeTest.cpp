// git that the program starts stays on the open project: its work tree and
// its own git folder, whatever the repository's configuration, a `.git` link
// or the program's environment say.
#include "workspace/SourceControlModel.h"

#include "support/GitRepository.h"

#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace vantle::test;

namespace {

QStringList pathsOf(const QList<GitChange> &list)
{
    QStringList paths;
    for (const GitChange &change : list)
        paths << change.path;
    return paths;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

class GitWorkTreeTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override { writeGitIdentity(); }
    void TearDown() override { resetProjectRootForTesting(); }

    void openProject(const QString &folder) { projectStore.setCurrentRoot(QUrl::fromLocalFile(folder), true); }

    // Starts `action` and waits for the refresh it ends with.
    static bool settled(SourceControlModel &model, const std::function<void()> &action)
    {
        QSignalSpy finished(&model, &SourceControlModel::refreshFinished);
        action();
        return waitUntil([&] { return !finished.isEmpty() && !model.busy(); }, 30000);
    }
};

// How a repository or the program's environment points git elsewhere.
struct Redirection
{
    const char *name;
    std::function<void(const TempProject &, const QString &outside)> plant;
    // Put into the program's environment while the panel works.
    QList<std::pair<QByteArray, QString>> environment;
};

TEST_F(GitWorkTreeTest, the_panel_lists_discards_and_stages_only_the_projects_files)
{
    const auto config = [](const QStringList &arguments) {
        return [arguments](const TempProject &project, const QString &) {
            gitIn(project.path(), QStringList{QStringLiteral("config")} + arguments);
        };
    };
    const std::vector<Redirection> redirections{
        {"core.worktree outside",
         [&](const TempProject &project, const QString &outside) {
             config({QStringLiteral("core.worktree"), outside})(project, outside);
         }},
        {"core.bare with core.worktree outside",
         [&](const TempProject &project, const QString &outside) {
             config({QStringLiteral("core.worktree"), outside})(project, outside);
             config({QStringLiteral("core.bare"), QStringLiteral("true")})(project, outside);
         }},
        {"GIT_WORK_TREE and GIT_INDEX_FILE in the environment",
         [](const TempProject &, const QString &) {},
         {{"GIT_WORK_TREE", QString()}, {"GIT_INDEX_FILE", QStringLiteral("/planted-index")}}},
    };
    for (const Redirection &redirection : redirections) {
        SCOPED_TRACE(redirection.name);
        TempProject project;
        QTemporaryDir outside;
        const QString home = outside.path();
        writeFile(home + QStringLiteral("/.bashrc"), "the user's own bashrc\n");
        writeFile(home + QStringLiteral("/.ssh/id_ed25519"), "PRIVATE KEY\n");
        makeRepository(project, {QStringLiteral(".bashrc"), QStringLiteral("notes.txt")});
        redirection.plant(project, home);
        openProject(project.path());
        for (const auto &[name, value] : redirection.environment)
            qputenv(name.constData(), (value.isEmpty() ? home : home + value).toLocal8Bit());
        const auto restore = qScopeGuard([&] {
            for (const auto &[name, value] : redirection.environment)
                qunsetenv(name.constData());
        });
        project.write(QStringLiteral("notes.txt"), "edited in the project\n");

        SourceControlModel model;
        const auto settle = [&model](const std::function<void()> &action) { return settled(model, action); };
        ASSERT_TRUE(settle([&] { model.refresh(); }));
        EXPECT_TRUE(model.isRepo());
        EXPECT_EQ(pathsOf(model.changes()), QStringList{QStringLiteral("notes.txt")});

        // Discard every change the panel offers, as a user tidying up would.
        for (const GitChange &change : model.changes())
            if (!change.isUntracked())
                ASSERT_TRUE(settle([&] { model.discard(change); }));
        EXPECT_EQ(project.read(QStringLiteral("notes.txt")), "notes.txt\n");
        project.write(QStringLiteral("notes.txt"), "edited again\n");
        project.write(QStringLiteral("fresh.txt"), "new\n");
        ASSERT_TRUE(settle([&] { model.stageAll(); }));
        EXPECT_EQ(pathsOf(model.staged()), (QStringList{QStringLiteral("fresh.txt"), QStringLiteral("notes.txt")}));

        EXPECT_EQ(contentOf(home + QStringLiteral("/.bashrc")), "the user's own bashrc\n");
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/notes.txt")));
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/planted-index")));
        const QString index
            = gitIn(project.path(), {QStringLiteral("--git-dir=") + project.filePath(QStringLiteral(".git")),
                                     QStringLiteral("--work-tree=") + project.path(), QStringLiteral("ls-files")});
        EXPECT_EQ(index, QStringLiteral(".bashrc\nfresh.txt\nnotes.txt\n"));
    }
}

// A `.git` link is followed only where git made it: a linked work tree or a
// submodule. Any other leads to someone else's repository and is refused.
TEST_F(GitWorkTreeTest, only_a_linked_work_tree_or_a_submodule_takes_the_project_elsewhere)
{
    struct Layout
    {
        const char *name;
        // Lays out the case and answers the project folder to open.
        std::function<QString(const QString &outside, const TempProject &project)> make;
        enum { works, refused, noRepository } expected;
    };
    const auto otherRepository = [](const QString &outside) {
        const QString other = outside + QStringLiteral("/other");
        QDir().mkpath(other);
        gitIn(other, {QStringLiteral("init"), QStringLiteral("-q")});
        writeFile(other + QStringLiteral("/secret.txt"), "someone else's\n");
        gitIn(other, {QStringLiteral("add"), QStringLiteral("-A")});
        gitIn(other, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("theirs")});
        return other;
    };
    const std::vector<Layout> layouts{
        {"a gitdir file to another repository",
         [&](const QString &outside, const TempProject &project) {
             project.write(QStringLiteral(".git"), "gitdir: " + otherRepository(outside).toUtf8() + "/.git\n");
             return project.path();
         },
         Layout::refused},
        {"a .git link to another repository",
         [&](const QString &outside, const TempProject &project) {
             QFile::link(otherRepository(outside) + QStringLiteral("/.git"), project.filePath(QStringLiteral(".git")));
             return project.path();
         },
         Layout::refused},
        {"a commondir to another repository",
         [&](const QString &outside, const TempProject &project) {
             const QString other = otherRepository(outside);
             gitIn(project.path(), {QStringLiteral("init"), QStringLiteral("-q")});
             project.write(QStringLiteral(".git/commondir"), other.toUtf8() + "/.git\n");
             return project.path();
         },
         Layout::refused},
        {"a linked work tree",
         [&](const QString &outside, const TempProject &project) {
             const QString main = otherRepository(outside);
             gitIn(main, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
                          QStringLiteral("side"), project.path()});
             return project.path();
         },
         Layout::works},
        {"a submodule",
         [&](const QString &outside, const TempProject &) {
             const QString other = otherRepository(outside);
             const QString super = outside + QStringLiteral("/super");
             QDir().mkpath(super);
             gitIn(super, {QStringLiteral("init"), QStringLiteral("-q")});
             gitIn(super,
                   {QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                    QStringLiteral("add"), QStringLiteral("-q"), other, QStringLiteral("sub")});
             return super + QStringLiteral("/sub");
         },
         Layout::works},
        {"no .git in the project, a repository above it",
         [&](const QString &outside, const TempProject &) {
             const QString other = otherRepository(outside);
             QDir().mkpath(other + QStringLiteral("/inner"));
             return other + QStringLiteral("/inner");
         },
         Layout::noRepository},
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempProject project;
        QTemporaryDir outside;
        const QString root = layout.make(outside.path(), project);
        const QString other = outside.filePath(QStringLiteral("other"));
        writeFile(root + QStringLiteral("/mine.txt"), "the project's\n");
        openProject(root);

        SourceControlModel model;
        const auto settle = [&model](const std::function<void()> &action) { return settled(model, action); };
        ASSERT_TRUE(settle([&] { model.refresh(); }));
        switch (layout.expected) {
        case Layout::works:
            EXPECT_TRUE(model.isRepo());
            EXPECT_EQ(model.gitError(), QString());
            EXPECT_EQ(pathsOf(model.changes()), QStringList{QStringLiteral("mine.txt")});
            ASSERT_TRUE(settle([&] { model.stageAll(); }));
            EXPECT_EQ(pathsOf(model.staged()), QStringList{QStringLiteral("mine.txt")});
            break;
        case Layout::refused:
            EXPECT_FALSE(model.isRepo());
            EXPECT_TRUE(model.gitError().startsWith(QStringLiteral("The project's .git leads to a repository outside")))
                << model.gitError().toStdString();
            ASSERT_TRUE(settle([&] { model.stageAll(); }));
            EXPECT_EQ(gitIn(other, {QStringLiteral("ls-files")}), QStringLiteral("secret.txt\n"));
            EXPECT_EQ(gitIn(other, {QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
            break;
        case Layout::noRepository:
            EXPECT_FALSE(model.isRepo());
            EXPECT_EQ(model.gitError(), QString());
            EXPECT_TRUE(model.changes().isEmpty());
            break;
        }
    }
}

} // namespace
