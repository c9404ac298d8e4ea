#include "workspace/SourceControlModel.h"

#include "support/FakeGh.h"
#include "support/GitRepository.h"

#include "config/SettingsStore.h"
#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "support/TestSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class PublishTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    vantle::test::TestSettings stored;

    void SetUp() override
    {
        writeGitIdentity();
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    }
    void TearDown() override { resetProjectRootForTesting(); }

    bool published(SourceControlModel &model, bool isPrivate, const QString &name)
    {
        model.publish(isPrivate, name);
        return waitUntil([&] { return !model.publishing(); }, 30000);
    }

    TempProject project;
};

const QString Start = QStringLiteral("▶ Publishing to GitHub…\n");
const QString Initializing = QStringLiteral("• Initializing git repository…\n");
const QString Committing = QStringLiteral("• Staging and committing current work…\n");
const QString Creating = QStringLiteral("• Creating GitHub repository…\n");

TEST_F(PublishTest, a_new_folder_is_committed_created_and_pushed)
{
    FakeGh gh;
    SourceControlModel model(nullptr, gh.search());
    project.write(QStringLiteral("main é.py"), "print('hi')\n");

    ASSERT_TRUE(published(model, false, QStringLiteral(" demo ")));

    EXPECT_EQ(model.publishLog(),
              Start + Initializing + Committing + Creating + QStringLiteral("pushed\n✅ Published.\n"));
    EXPECT_EQ(gh.argv(), (QStringList{QStringLiteral("repo"), QStringLiteral("create"), QStringLiteral(" demo "),
                                      QStringLiteral("--public"), QStringLiteral("--source"), project.path(),
                                      QStringLiteral("--remote"), QStringLiteral("origin"), QStringLiteral("--push")}));
    EXPECT_EQ(gitIn(gh.bare(), {QStringLiteral("log"), QStringLiteral("--format=%s"), QStringLiteral("main")}),
              QStringLiteral("Initial commit\n"));
    ASSERT_TRUE(waitUntil([&] { return model.isRepo() && model.branch().startsWith(QStringLiteral("main")); }));
}

TEST_F(PublishTest, the_first_commit_is_signed_with_the_settings_identity_when_git_has_none)
{
    // No identity in the home folder: git alone would refuse to commit.
    QFile config(testHome() + QStringLiteral("/.gitconfig"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[init]\n\tdefaultBranch = main\n");
    config.close();
    stored.settings.setGitName(QStringLiteral("Ada Lovelace"));
    stored.settings.setGitEmail(QStringLiteral("ada@example.org"));
    FakeGh gh;
    SourceControlModel model(nullptr, gh.search());
    project.write(QStringLiteral("main.py"), "print('hi')\n");

    const bool done = published(model, false, QStringLiteral("demo"));
    stored.settings.setGitName(QString());
    stored.settings.setGitEmail(QString());

    ASSERT_TRUE(done);
    EXPECT_TRUE(model.publishLog().endsWith(QStringLiteral("✅ Published.\n"))) << model.publishLog().toStdString();
    EXPECT_EQ(gitIn(gh.bare(), {QStringLiteral("log"), QStringLiteral("--format=%an <%ae>|%cn <%ce>"),
                                QStringLiteral("main")}),
              QStringLiteral("Ada Lovelace <ada@example.org>|Ada Lovelace <ada@example.org>\n"));
}

TEST_F(PublishTest, a_clean_repository_with_commits_goes_straight_to_gh)
{
    makeRepository(project, {QStringLiteral("a.txt")});
    FakeGh gh;
    SourceControlModel model(nullptr, gh.search());

    ASSERT_TRUE(published(model, true, QStringLiteral("demo")));

    EXPECT_EQ(model.publishLog(), Start + Creating + QStringLiteral("pushed\n✅ Published.\n"));
    EXPECT_EQ(gh.argv().value(3), QStringLiteral("--private"));
    EXPECT_EQ(gitIn(gh.bare(), {QStringLiteral("log"), QStringLiteral("--format=%s"), QStringLiteral("main")}),
              QStringLiteral("first\n"));
}

TEST_F(PublishTest, flows_that_stop_before_or_at_gh)
{
    struct Case
    {
        const char *name;
        std::function<void(const TempProject &)> arrange;
        QByteArray ghExtra;
        int ghExit;
        bool ghFound;
        QString log;
        bool ghRan;
    };
    const QString hookOutput = QStringLiteral("hook: refused\n");
    const Case cases[] = {
        {"gh missing",
         [](const TempProject &) {},
         {},
         0,
         false,
         Start
             + QStringLiteral("❌ GitHub CLI (gh) isn't installed. Install it with your package manager, then `gh auth "
                              "login`, and try again.\n"),
         false},
        {"empty folder",
         [](const TempProject &) {},
         {},
         0,
         true,
         Start + Initializing + QStringLiteral("❌ Nothing to commit yet — add a file first.\n"),
         false},
        {"refused commit",
         [](const TempProject &p) {
             makeRepository(p, {});
             refuseCommitsInUsersHook("hook: refused");
             p.write(QStringLiteral("a.txt"), "a\n");
         },
         {},
         0,
         true,
         Start + Committing + QStringLiteral("❌ ") + hookOutput,
         false},
        {"gh fails", [](const TempProject &p) { makeRepository(p, {QStringLiteral("a.txt")}); },
         "echo 'GraphQL: Name already exists on this account'\nexit 1\n", 0, true,
         Start + Creating
             + QStringLiteral("GraphQL: Name already exists on this account\n❌ Publish failed (exit 1).\n"),
         true},
    };
    for (const Case &c : cases) {
        writeGitIdentity();
        TempProject folder;
        projectStore.setCurrentRoot(QUrl::fromLocalFile(folder.path()), true);
        c.arrange(folder);
        FakeGh gh(c.ghExtra, c.ghExit);
        const GhSearch search
            = c.ghFound ? gh.search() : GhSearch{{gh.bin.filePath(QStringLiteral("none"))}, QString()};
        SourceControlModel model(nullptr, search);

        ASSERT_TRUE(published(model, true, QStringLiteral("demo"))) << c.name;

        EXPECT_EQ(model.publishLog(), c.log) << c.name;
        EXPECT_EQ(gh.ran(), c.ghRan) << c.name;
    }
}

TEST_F(PublishTest, a_character_split_between_reads_stays_whole)
{
    makeRepository(project, {QStringLiteral("a.txt")});
    QTemporaryDir bin;
    const QByteArray go = bin.filePath(QStringLiteral("go")).toUtf8();
    // The first byte of "é" comes out, then gh waits until the test has seen it.
    FakeGh gh("printf 'before \\303'\nwhile [ ! -e '" + go + "' ]; do sleep 0.01; done\nprintf '\\251 after\\n'\n");
    SourceControlModel model(nullptr, gh.search());

    model.publish(true, QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([&] { return model.publishLog().endsWith(QStringLiteral("before ")); }, 30000))
        << model.publishLog().toStdString();
    QFile(QString::fromUtf8(go)).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitUntil([&] { return !model.publishing(); }, 30000));

    EXPECT_TRUE(model.publishLog().contains(QStringLiteral("before é after\n"))) << model.publishLog().toStdString();
    EXPECT_FALSE(model.publishLog().contains(QChar(QChar::ReplacementCharacter)));
}

TEST_F(PublishTest, a_second_publish_while_one_runs_is_ignored_and_the_login_shell_finds_gh)
{
    QTemporaryDir bin;
    const QString shell = bin.filePath(QStringLiteral("login-shell"));
    QFile file(shell);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n[ \"$1\" = -lc ] && [ \"$2\" = 'command -v gh' ] && echo '  /opt/tools/gh  '\n");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    file.close();

    EXPECT_EQ(findGhExecutable({{}, shell}), QStringLiteral("/opt/tools/gh"));
    EXPECT_EQ(findGhExecutable({{}, bin.filePath(QStringLiteral("no-shell"))}), std::nullopt);

    SourceControlModel model(nullptr, GhSearch{{}, shell});
    project.write(QStringLiteral("a.txt"), "a\n");
    model.publish(true, QStringLiteral("demo"));
    model.publish(false, QStringLiteral("other"));
    ASSERT_TRUE(waitUntil([&] { return !model.publishing(); }, 30000));
    // /opt/tools/gh does not exist: the start error ends the flow.
    EXPECT_TRUE(model.publishLog().startsWith(Start + Initializing + Committing + Creating + QStringLiteral("❌ ")))
        << model.publishLog().toStdString();
    EXPECT_EQ(model.publishLog().count(Start), 1);
}

} // namespace
