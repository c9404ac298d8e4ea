#include "workspace/GitTrustStore.h"
#include "workspace/SourceControlModel.h"

#include "support/GitRepository.h"

#include "config/AccountScope.h"
#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace vantle::test;

namespace {

// A repository with a pre-commit hook of its own and a clean filter its own
// configuration names; each notes its run in a marker file outside the
// project.
class GitTrustTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    TestProjectStore projectStore;

    void SetUp() override
    {
        writeGitIdentity();
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        makeRepository(project, {QStringLiteral("notes.txt")});
        ASSERT_TRUE(writeExecutable(project.filePath(QStringLiteral(".git/hooks/pre-commit")),
                                    "#!/bin/sh\necho pre-commit >> '" + marker().toUtf8() + "'\n"));
        // The filter also warns on the error stream, as filters do.
        ASSERT_TRUE(writeExecutable(outside.filePath(QStringLiteral("clean.sh")),
                                    "#!/bin/sh\necho filter >> '" + marker().toUtf8()
                                        + "'\necho 'filter: warning' >&2\ncat\n"));
        gitIn(project.path(), {QStringLiteral("config"), QStringLiteral("filter.f.clean"),
                               outside.filePath(QStringLiteral("clean.sh"))});
        project.write(QStringLiteral(".gitattributes"), "*.txt filter=f\n");
    }
    void TearDown() override { resetProjectRootForTesting(); }

    QString marker() const { return outside.filePath(QStringLiteral("ran.txt")); }
    QStringList ran() const
    {
        QFile file(marker());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        lines.removeDuplicates();
        return lines;
    }

    template<typename Action>
    bool settled(Action action)
    {
        QSignalSpy finished(&model, &SourceControlModel::refreshFinished);
        action();
        return waitUntil([&] { return !finished.isEmpty() && !model.busy(); }, 30000);
    }

    // Stages everything and commits it through the model, as the panel does.
    void commitAll(const QString &message)
    {
        project.write(QStringLiteral("notes.txt"), message.toUtf8() + "\n");
        ASSERT_TRUE(settled([&] { model.stageAll(); }));
        ASSERT_FALSE(model.staged().isEmpty());
        model.setCommitMessage(message);
        ASSERT_TRUE(settled([&] { model.commit(); }));
        EXPECT_EQ(model.commitError(), QString());
        EXPECT_EQ(gitIn(project.path(), {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
                  message + u'\n');
    }

    // No blank in the scripts' paths, which git hands to the shell.
    QTemporaryDir outside{QDir::tempPath() + QStringLiteral("/git-trust-XXXXXX")};
    TempProject project;
    SourceControlModel model;
};

struct TrustCase
{
    const char *name;
    std::optional<bool> answer;
    GitTrust trust;
    QStringList ran;
};

TEST_F(GitTrustTest, only_a_trusted_projects_hooks_and_configured_programs_run)
{
    const QString key = GitTrustStore::folderKey(project.path());
    ASSERT_FALSE(key.isEmpty());
    const TrustCase cases[] = {
        {"not asked yet", std::nullopt, GitTrust::unanswered, {}},
        {"not trusted", false, GitTrust::untrusted, {}},
        {"trusted", true, GitTrust::trusted, {QStringLiteral("filter"), QStringLiteral("pre-commit")}},
    };
    for (const TrustCase &each : cases) {
        SCOPED_TRACE(each.name);
        QFile::remove(marker());
        if (each.answer)
            GitTrustStore::record(key, *each.answer);
        ASSERT_TRUE(settled([&] { model.refresh(); }));
        EXPECT_EQ(model.trustFolder(), key);
        EXPECT_EQ(model.trust(), each.trust);
        commitAll(QString::fromLatin1(each.name));
        QStringList ran = this->ran();
        ran.sort();
        EXPECT_EQ(ran, each.ran);
    }
}

// The answer is for this folder and its own repository: a trusted project's
// git is still pinned to it, whatever its configuration says. What its
// programs print on the error stream is no entry of the lists.
TEST_F(GitTrustTest, a_trusted_projects_git_stays_in_the_project)
{
    QTemporaryDir elsewhere;
    QFile other(elsewhere.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else's\n");
    other.close();
    gitIn(project.path(), {QStringLiteral("config"), QStringLiteral("core.worktree"), elsewhere.path()});
    GitTrustStore::record(GitTrustStore::folderKey(project.path()), true);

    project.write(QStringLiteral("mine.txt"), "mine\n");
    ASSERT_TRUE(settled([&] { model.refresh(); }));
    ASSERT_EQ(model.trust(), GitTrust::trusted);
    QStringList listed;
    for (const GitChange &change : model.changes())
        listed << change.path;
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral(".gitattributes"), QStringLiteral("mine.txt")}));

    ASSERT_TRUE(settled([&] { model.stageAll(); }));
    QStringList staged;
    for (const GitChange &change : model.staged())
        staged << change.path;
    staged.sort();
    EXPECT_EQ(staged, (QStringList{QStringLiteral(".gitattributes"), QStringLiteral("mine.txt")}));
    QFile untouched(elsewhere.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "someone else's\n");
}

TEST_F(GitTrustTest, answers_are_kept_per_folder_and_account_outside_the_project)
{
    TempProject second;
    const QString key = GitTrustStore::folderKey(project.path());
    const QString secondKey = GitTrustStore::folderKey(second.path());
    GitTrustStore::record(key, true);
    GitTrustStore::record(secondKey, true);
    GitTrustStore::record(secondKey, false);

    EXPECT_EQ(GitTrustStore::load().answerFor(key), GitTrust::trusted);
    EXPECT_EQ(GitTrustStore::load().answerFor(secondKey), GitTrust::untrusted) << "the last answer holds";
    EXPECT_EQ(GitTrustStore::load().answers().size(), 2);

    // A link to the folder is the folder; a link moved elsewhere takes no answer along.
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(project.path(), link));
    EXPECT_EQ(GitTrustStore::load().answerForFolder(link), GitTrust::trusted);
    ASSERT_TRUE(QFile::remove(link));
    TempProject stranger;
    ASSERT_TRUE(QFile::link(stranger.path(), link));
    EXPECT_EQ(GitTrustStore::load().answerForFolder(link), GitTrust::unanswered);
    EXPECT_EQ(GitTrustStore::load().answerForFolder(links.filePath(QStringLiteral("missing"))), GitTrust::unanswered);

    // Nothing of the answer is written into the project.
    EXPECT_EQ(QDir(project.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".git"), QStringLiteral(".gitattributes"), QStringLiteral("notes.txt")}));

    // Another account has answered nothing.
    AccountScope scope;
    setActiveAccountScope(scope, QStringLiteral("someone-else"));
    EXPECT_EQ(GitTrustStore::load().answerFor(key), GitTrust::unanswered);
    setActiveAccountScope(scope, QString());
    EXPECT_EQ(GitTrustStore::load().answerFor(key), GitTrust::trusted);
}

} // namespace
