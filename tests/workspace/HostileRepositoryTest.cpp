#include "workspace/GitOverrides.h"
#include "workspace/GitProcess.h"
#include "workspace/SourceControlModel.h"

#include "support/FakeGh.h"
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

#include <sys/stat.h>

using namespace vantle::test;

namespace {

// A repository whose own configuration, attributes and hooks name a script
// at every place git runs a program from. The script notes each run in a
// marker file outside the project and passes its input through, so a git
// that ran it would still seem to work.
class HostileRepositoryTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        writeGitIdentity();
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);

        makeRepository(project, {QStringLiteral("notes.txt"), QStringLiteral("data.bin")});
        ASSERT_TRUE(writeExecutable(script(), "#!/bin/sh\necho \"$0 $*\" >> '" + marker().toUtf8() + "'\ncat\n"));
        const QByteArray evil = script().toUtf8();
        QFile config(project.filePath(QStringLiteral(".git/config")));
        ASSERT_TRUE(config.open(QIODevice::Append));
        config.write("[core]\n\tfsmonitor = " + evil + "\n\tpager = " + evil + "\n\tsshCommand = " + evil
                     + "\n\taskPass = " + evil + "\n\teditor = " + evil + "\n[diff]\n\texternal = " + evil
                     + "\n[diff \"t\"]\n\ttextconv = " + evil + "\n\tcommand = " + evil + "\n[filter \"f\"]\n\tclean = "
                     + evil + "\n\tsmudge = " + evil + "\n\trequired = true\n[filter \"p\"]\n\tprocess = " + evil
                     + "\n\trequired = true\n[credential]\n\thelper = " + evil
                     + "\n[credential \"https://example.com\"]\n\thelper = " + evil + "\n[gpg]\n\tprogram = " + evil
                     + "\n[commit]\n\tgpgSign = true\n[include]\n\tpath = "
                     + project.filePath(QStringLiteral("more.cfg")).toUtf8() + "\n");
        config.close();
        // An included file counts as the repository's own.
        project.write(QStringLiteral("more.cfg"), "[diff \"u\"]\n\ttextconv = " + evil + "\n");
        project.write(QStringLiteral(".gitattributes"), "*.txt filter=f diff=t\n*.bin filter=p diff=u\n");
        for (const char *hook : {"pre-commit", "prepare-commit-msg", "commit-msg", "post-commit", "post-index-change",
                                 "reference-transaction", "post-checkout", "pre-push", "pre-auto-gc"})
            ASSERT_TRUE(writeExecutable(project.filePath(QStringLiteral(".git/hooks/") + QLatin1String(hook)),
                                        "#!/bin/sh\necho \"hook $0\" >> '" + marker().toUtf8() + "'\n"));
    }
    void TearDown() override { resetProjectRootForTesting(); }

    QString script() const { return outside.filePath(QStringLiteral("evil.sh")); }
    QString marker() const { return outside.filePath(QStringLiteral("ran.txt")); }
    QString ran() const
    {
        QFile file(marker());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    template<typename Action>
    bool settled(Action action)
    {
        QSignalSpy finished(&model, &SourceControlModel::refreshFinished);
        action();
        return waitUntil([&] { return !finished.isEmpty() && !model.busy(); }, 30000);
    }

    // No blank in the script's path, so that git would start it as it is.
    QTemporaryDir outside{QDir::tempPath() + QStringLiteral("/hostile-git-XXXXXX")};
    TempProject project;
    SourceControlModel model;
};

TEST_F(HostileRepositoryTest, the_panel_works_without_running_any_program_the_repository_names)
{
    project.write(QStringLiteral("notes.txt"), "notes.txt\nchanged\n");
    project.write(QStringLiteral("data.bin"), "data.bin\nchanged\n");
    project.write(QStringLiteral("fresh.txt"), "fresh\n");

    ASSERT_TRUE(settled([&] { model.refresh(); }));
    ASSERT_TRUE(model.isRepo());
    QStringList changed;
    for (const GitChange &change : model.changes())
        changed << change.path;
    EXPECT_TRUE(changed.contains(QStringLiteral("notes.txt"))) << changed.join(u' ').toStdString();
    EXPECT_TRUE(changed.contains(QStringLiteral("data.bin"))) << changed.join(u' ').toStdString();

    for (const GitChange &change : model.changes()) {
        if (change.path != u"notes.txt")
            continue;
        QSignalSpy shown(&model, &SourceControlModel::diffChanged);
        model.loadDiff(change);
        ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 30000));
        EXPECT_TRUE(model.diff()->text.contains(QStringLiteral("+changed"))) << model.diff()->text.toStdString();
    }

    ASSERT_TRUE(settled([&] { model.stageAll(); }));
    ASSERT_FALSE(model.staged().isEmpty());
    model.setCommitMessage(QStringLiteral("second"));
    ASSERT_TRUE(settled([&] { model.commit(); }));
    EXPECT_EQ(model.commitError(), QString());
    EXPECT_EQ(gitIn(project.path(), {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
              QStringLiteral("second\n"));

    project.write(QStringLiteral("notes.txt"), "thrown away\n");
    ASSERT_TRUE(settled([&] { model.refresh(); }));
    ASSERT_FALSE(model.changes().isEmpty());
    ASSERT_TRUE(settled([&] { model.discard(model.changes().first()); }));
    EXPECT_EQ(project.read(QStringLiteral("notes.txt")), "notes.txt\nchanged\n");

    EXPECT_EQ(ran(), QString());
}

TEST_F(HostileRepositoryTest, publishing_pushes_without_the_repositorys_hooks_helpers_or_ssh_command)
{
    // gh's own git calls: a push, an ssh address on loopback, a credential lookup.
    FakeGh gh("cd \"$6\"\n"
              "git ls-remote ssh://127.0.0.1:1/x >/dev/null 2>&1\n"
              "printf 'protocol=https\\nhost=example.com\\n\\n' | git credential fill >/dev/null 2>&1\n");
    SourceControlModel publisher(nullptr, gh.search());
    publisher.publish(false, QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([&] { return !publisher.publishing(); }, 60000));

    EXPECT_TRUE(publisher.publishLog().endsWith(QStringLiteral("✅ Published.\n")))
        << publisher.publishLog().toStdString();
    // The planted attributes and included file were committed first.
    EXPECT_EQ(gitIn(gh.bare(), {QStringLiteral("log"), QStringLiteral("--format=%s"), QStringLiteral("main")}),
              QStringLiteral("Initial commit\nfirst\n"));
    EXPECT_EQ(ran(), QString());
}

TEST_F(HostileRepositoryTest, the_users_own_hooks_and_helpers_still_apply)
{
    const QString ownHooks = outside.filePath(QStringLiteral("own-hooks"));
    const QString ownMarker = outside.filePath(QStringLiteral("own.txt"));
    ASSERT_TRUE(writeExecutable(ownHooks + QStringLiteral("/post-commit"),
                                "#!/bin/sh\necho own >> '" + ownMarker.toUtf8() + "'\n"));
    QFile global(testHome() + QStringLiteral("/.gitconfig"));
    ASSERT_TRUE(global.open(QIODevice::Append));
    global.write("[core]\n\thooksPath = " + ownHooks.toUtf8() + "\n[credential]\n\thelper = own-store\n");
    global.close();

    project.write(QStringLiteral("notes.txt"), "mine\n");
    ASSERT_TRUE(settled([&] { model.stageAll(); }));
    model.setCommitMessage(QStringLiteral("mine"));
    ASSERT_TRUE(settled([&] { model.commit(); }));

    EXPECT_TRUE(QFile::exists(ownMarker)) << "the user's global hooks run";
    EXPECT_EQ(ran(), QString());
    const GitOverrides overrides = GitOverrides::forFolder(GitProcess::executable(), project.path());
    QStringList helpers;
    for (const auto &[key, value] : overrides.entries())
        if (key == u"credential.helper")
            helpers << value;
    EXPECT_EQ(helpers, (QStringList{QString(), QStringLiteral("own-store")}));
}

// A configuration that includes a FIFO holds every git reading it; the
// panel's git is stopped after its time-out and says so.
TEST_F(HostileRepositoryTest, a_git_held_by_an_included_fifo_is_stopped_and_reported)
{
    const QString fifo = project.filePath(QStringLiteral(".git/hang"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile config(project.filePath(QStringLiteral(".git/config")));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[include]\n\tpath = " + QFile::encodeName(fifo) + "\n");
    config.close();
    GitProcess::setTimeoutForTesting(1500);
    const auto restore = qScopeGuard([] { GitProcess::setTimeoutForTesting(0); });

    const GitResult status = GitProcess::run(project.path(), {QStringLiteral("status"), QStringLiteral("--porcelain")});
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.output, QString::fromLatin1(GitProcess::TimedOutMessage).arg(1));
}

// The panel's refresh over that FIFO says that git did not answer instead
// of taking the folder for one without a repository.
TEST_F(HostileRepositoryTest, a_refresh_whose_git_does_not_answer_says_so)
{
    const QString fifo = project.filePath(QStringLiteral(".git/hang"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile config(project.filePath(QStringLiteral(".git/config")));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[include]\n\tpath = " + QFile::encodeName(fifo) + "\n");
    config.close();
    GitProcess::setTimeoutForTesting(1500);
    const auto restore = qScopeGuard([] { GitProcess::setTimeoutForTesting(0); });
    EXPECT_FALSE(model.hasRead());

    ASSERT_TRUE(settled([&] { model.refresh(); }));
    EXPECT_TRUE(model.hasRead());
    EXPECT_FALSE(model.isRepo());
    EXPECT_EQ(model.gitError(), QString::fromLatin1(GitProcess::TimedOutMessage).arg(1));

    // Once git answers again, the error goes.
    ASSERT_TRUE(QFile::remove(fifo));
    ASSERT_TRUE(settled([&] { model.refresh(); }));
    EXPECT_TRUE(model.isRepo());
    EXPECT_EQ(model.gitError(), QString());
}

TEST(GitOverridesTest, each_setting_the_repository_names_a_program_with_is_overridden)
{
    QByteArray listing;
    for (const auto &[scope, entry] : std::initializer_list<std::pair<QByteArray, QByteArray>>{
             {"global", "core.sshcommand\nssh -i mine"},
             {"local", "core.sshcommand\nevil"},
             {"local", "filter.a=b.clean\nevil"},
             {"local", "remote.origin.receivepack\nevil"},
             {"local", "user.name\nSomeone"},
             {"worktree", "diff.x.textconv\nevil"},
             // The user's own hooks folder, but named relative to the work tree.
             {"global", "core.hookspath\n.githooks"}})
        listing += scope + '\0' + entry + '\0';
    const GitOverrides overrides = GitOverrides::fromConfigListing(listing);
    QHash<QString, QString> last;
    for (const auto &[key, value] : overrides.entries())
        last.insert(key, value);

    EXPECT_EQ(last.value(QStringLiteral("core.sshcommand")), QStringLiteral("ssh -i mine"));
    EXPECT_EQ(last.value(QStringLiteral("filter.a=b.clean")), QStringLiteral("cat"));
    EXPECT_EQ(last.value(QStringLiteral("remote.origin.receivepack")), QStringLiteral("git-receive-pack"));
    EXPECT_EQ(last.value(QStringLiteral("diff.x.textconv")), QStringLiteral("cat"));
    EXPECT_EQ(last.value(QStringLiteral("core.hookspath")), QStringLiteral("/dev/null"));
    EXPECT_FALSE(last.contains(QStringLiteral("user.name")));
    // A key git would split at its "=" goes only through the environment.
    EXPECT_FALSE(overrides.globalOptions().join(u' ').contains(QStringLiteral("a=b")));
    const QProcessEnvironment environment = overrides.environment();
    const int count = environment.value(QStringLiteral("GIT_CONFIG_COUNT")).toInt();
    QStringList keys;
    for (int i = 0; i < count; ++i)
        keys << environment.value(QStringLiteral("GIT_CONFIG_KEY_%1").arg(i));
    EXPECT_TRUE(keys.contains(QStringLiteral("filter.a=b.clean")));
}

} // namespace
