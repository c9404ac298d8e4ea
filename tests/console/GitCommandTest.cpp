#include "GitConsoleTestSupport.h"

#include "console/GitCommands.h"
#include "console/GitHubApi.h"
#include "console/GitRunner.h"
#include "runtime/AgentRunner.h"

#include <QJsonArray>

namespace vantle::test {
namespace {

QString base64Text(const QJsonValue &value)
{
    return QString::fromUtf8(QByteArray::fromBase64(value.toString().toLatin1()));
}

using GitCommandTest = GitConsoleTest;

TEST_F(GitCommandTest, git_alone_shows_the_usage_with_its_columns)
{
    const QStringList lines = runPlain(u"git"_qs).split(u'\n');

    EXPECT_EQ(lines.first(), u"usage: git <subcommand>"_qs);
    EXPECT_TRUE(lines.contains(u"  init                      create a repository here (branch: main)"_qs));
    EXPECT_TRUE(lines.contains(u"  rebase --continue/--abort resume or cancel an in-progress rebase"_qs));
    // A syntax longer than 25 characters stands alone; its description follows after 28 blanks.
    const qsizetype createRepo = lines.indexOf(u"  create-repo <name> [--private]"_qs);
    ASSERT_GE(createRepo, 0);
    EXPECT_EQ(lines.at(createRepo + 1), QString(28, u' ') + u"create a repo on GitHub and set it as origin"_qs);
    EXPECT_EQ(lines.last(), u"Set your name/email and GitHub token in the Settings tab."_qs);
    EXPECT_EQ(gitCalls(), 0);
}

TEST_F(GitCommandTest, network_subcommands_need_a_token_and_send_nothing_without_one)
{
    token.clear();
    makeRepository();
    for (const QString &word : {u"push"_qs, u"pull"_qs, u"fetch"_qs, u"clone"_qs, u"create-repo"_qs}) {
        EXPECT_EQ(runPlain(u"git "_qs + word + u" origin"_qs),
                  u"git "_qs + word + u": no GitHub token. Add a personal access token in the Settings tab."_qs);
    }
    EXPECT_EQ(gitCalls(), 0);
    EXPECT_TRUE(github.requests().isEmpty());

    // Only the first word counts, and the rest of git runs without a token.
    EXPECT_TRUE(runPlain(u"git status"_qs).contains(u"On branch main"_qs));
    const auto calls = runtime.calls(u"git_ios"_qs, u"git"_qs);
    ASSERT_EQ(calls.size(), 1);
    const QJsonArray args = calls.first().value(u"args"_qs).toArray();
    EXPECT_EQ(base64Text(args.at(0)), u"status"_qs);
    EXPECT_EQ(base64Text(args.at(1)), project.path());
    EXPECT_EQ(args.at(2).toString(), QString());
}

TEST_F(GitCommandTest, arguments_travel_nul_joined_and_the_token_goes_with_every_call)
{
    makeRepository();
    project.write(u"notes.txt"_qs, "one\n");
    run(u"git add notes.txt"_qs);
    EXPECT_EQ(runPlain(u"git commit -m two-words"_qs).contains(u"two-words"_qs), true);
    EXPECT_EQ(git({u"log"_qs, u"-1"_qs, u"--format=%s|%an|%ae"_qs}), u"two-words|Ada Lovelace|ada@example.com"_qs);

    const auto calls = runtime.calls(u"git_ios"_qs, u"git"_qs);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(base64Text(calls.last().value(u"args"_qs).toArray().at(0)), u"commit\u0000-m\u0000two-words"_qs);
    for (const QJsonObject &call : calls)
        EXPECT_EQ(base64Text(call.value(u"args"_qs).toArray().at(2)), token);
    // A command that printed nothing says so.
    EXPECT_EQ(runPlain(u"git branch topic"_qs), u"(done)"_qs);
    // What git printed feeds the next stage of a pipeline.
    EXPECT_EQ(runPlain(u"git status | grep branch"_qs), u"On branch main"_qs);
}

TEST_F(GitCommandTest, the_identity_goes_once_then_after_a_change_or_a_new_runtime)
{
    makeRepository();
    run(u"git status"_qs);
    run(u"git status"_qs);
    EXPECT_EQ(gitCalls(u"configure"_qs), 1);

    gitName = u"Grace Hopper"_qs;
    run(u"git status"_qs);
    ASSERT_EQ(gitCalls(u"configure"_qs), 2);
    const QJsonArray sent = runtime.calls(u"git_ios"_qs, u"configure"_qs).last().value(u"args"_qs).toArray();
    EXPECT_EQ(base64Text(sent.at(0)), u"Grace Hopper"_qs);
    EXPECT_EQ(base64Text(sent.at(1)), gitEmail);

    bridge->terminate();
    ASSERT_TRUE(waitUntil([&] { return !bridge->isChildRunning(); }));
    project.write(u"later.txt"_qs, "x\n");
    run(u"git add ."_qs);
    run(u"git commit -m after-relaunch"_qs);
    EXPECT_EQ(gitCalls(u"configure"_qs), 3);
    // The new runtime commits under the user's name.
    EXPECT_EQ(git({u"log"_qs, u"-1"_qs, u"--format=%an"_qs}), u"Grace Hopper"_qs);
}

TEST_F(GitCommandTest, create_repo_posts_to_the_api_and_adds_origin)
{
    git({u"init"_qs, u"-q"_qs, u"-b"_qs, u"main"_qs});
    github.setReply(json(201, {{u"clone_url"_qs, u"https://github.com/octo/demo.git"_qs},
                               {u"html_url"_qs, u"https://github.com/octo/demo"_qs}}));

    EXPECT_EQ(runPlain(u"git create-repo demo --private"_qs),
              u"Created https://github.com/octo/demo\nremote origin -> https://github.com/octo/demo.git\n"
              "Run `git push` to publish your commits."_qs);

    ASSERT_EQ(github.requests().size(), 1);
    const LocalHttpServer::Request request = github.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/user/repos");
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(),
              (QJsonObject{{u"name"_qs, u"demo"_qs}, {u"private"_qs, true}}));
    EXPECT_EQ(request.headers.value("authorization"), "Bearer ghp_testtoken");
    EXPECT_EQ(request.headers.value("accept"), "application/vnd.github+json");
    EXPECT_EQ(request.headers.value("user-agent"), "VantleAgent");
    EXPECT_EQ(git({u"remote"_qs, u"get-url"_qs, u"origin"_qs}), u"https://github.com/octo/demo.git"_qs);
}

TEST_F(GitCommandTest, create_repo_without_a_local_repository_gives_the_hint)
{
    github.setReply(json(201, {{u"clone_url"_qs, u"https://github.com/octo/demo.git"_qs}}));

    EXPECT_EQ(runPlain(u"git create-repo --private demo"_qs),
              u"Created https://github.com/octo/demo.git\nNo local repo here yet — run `git init`, commit, then\n"
              "`git remote add origin https://github.com/octo/demo.git` and `git push`."_qs);
    EXPECT_EQ(QJsonDocument::fromJson(github.requests().first().body).object().value(u"name"_qs), u"demo"_qs);
    EXPECT_EQ(gitCalls(), 0);
}

TEST_F(GitCommandTest, create_repo_failures_are_told_in_words)
{
    struct Case
    {
        QString line;
        LocalHttpServer::Reply reply;
        QString shown;
        int requests;
    };
    LocalHttpServer::Reply notJson;
    notJson.status = 500;
    notJson.body = "<html>oops</html>";
    const QList<Case> cases{
        {u"git create-repo --private"_qs, {}, u"usage: git create-repo <name> [--private]"_qs, 0},
        {u"git create-repo demo"_qs,
         json(422,
              {{u"message"_qs, u"Repository creation failed."_qs},
               {u"errors"_qs, QJsonArray{QJsonObject{{u"message"_qs, u"name already exists on this account"_qs}}}}}),
         u"git create-repo: Repository creation failed. — name already exists on this account (HTTP 422)"_qs, 1},
        {u"git create-repo demo"_qs, json(401, {{u"message"_qs, u"Bad credentials"_qs}}),
         u"git create-repo: Bad credentials (HTTP 401)"_qs, 1},
        {u"git create-repo demo"_qs, notJson, u"git create-repo: HTTP 500 (HTTP 500)"_qs, 1},
        {u"git create-repo demo"_qs, json(201, {{u"html_url"_qs, u"https://github.com/octo/demo"_qs}}),
         u"git create-repo: HTTP 201 (HTTP 201)"_qs, 1},
    };
    for (const Case &item : cases) {
        const qsizetype before = github.requests().size();
        github.setReply(item.reply);
        EXPECT_EQ(runPlain(item.line), item.shown) << item.line.toStdString();
        EXPECT_EQ(github.requests().size() - before, item.requests) << item.shown.toStdString();
    }
}

TEST_F(GitCommandTest, an_endless_answer_is_cut_off_at_its_cap_and_said_so)
{
    github.setReply({.status = 201, .body = R"({"clone_url": ")", .endless = true});
    EXPECT_EQ(cardOutput(run(u"git create-repo demo"_qs, 60000)),
              u"git create-repo: GitHub's answer is larger than 1 MB; it was not read."_qs);
    EXPECT_EQ(github.requests().size(), 1);
    // How much the server sent before the console's connection heard of the
    // stop depends on the load of the machine (it has reached the server's
    // own bound on a busy one), so the answer and the single request are
    // what is checked here; the cap's reading is held to its bound in
    // ReplySizeCapTest.
    EXPECT_EQ(gitCalls(), 0);
}

TEST_F(GitCommandTest, the_token_stays_on_https_or_this_computer_and_off_other_origins)
{
    apiBase = u"http://192.0.2.1"_qs;
    EXPECT_EQ(runPlain(u"git create-repo demo"_qs),
              u"git create-repo: The GitHub token is sent only over https or to this computer."_qs);

    // A redirect to another origin (here another port) is not followed.
    apiBase.clear();
    LocalHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    LocalHttpServer::Reply redirect;
    redirect.status = 307;
    redirect.headers = {"Location: " + elsewhere.url().toString().toUtf8() + "/user/repos"};
    github.setReply(redirect);
    EXPECT_EQ(runPlain(u"git create-repo demo"_qs), u"git create-repo: HTTP 307 (HTTP 307)"_qs);
    EXPECT_EQ(github.requests().size(), 1);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(GitHubNames, only_github_name_characters_pass)
{
    for (const char *good : {"octo", "octo-cat", "my_repo.js", "A1", ".github"})
        EXPECT_TRUE(GitHubApi::isGitHubName(QString::fromLatin1(good))) << good;
    for (const char *bad : {"", ".", "..", "oc\"to", "a b", "a/b", "a?b", "a#b", "%2e%2e", "ü"})
        EXPECT_FALSE(GitHubApi::isGitHubName(QString::fromUtf8(bad))) << bad;
}

// Agent runs in a repository leave a commit of their own.
class AutoCommitTest : public GitConsoleTest
{
protected:
    void SetUp() override
    {
        GitConsoleTest::SetUp();
        parts.git = std::make_shared<GitRunner>();
        AgentRunSeams seams;
        seams.autoCommitAfterRun = GitRunner::autoCommitSeam(parts.git);
        parts.agent = std::make_unique<AgentRunner>(std::move(seams));
    }
};

TEST(AutoCommitMessage, the_programs_own_prompt_commits_its_words_without_the_internal_marker)
{
    const QString marker = QString::fromLatin1(AgentRunner::TrustedPromptMarker);
    EXPECT_EQ(GitRunner::autoCommitMessage(marker + u"\nThe app stopped.\r\nDiagnose it."_qs),
              u"agent: The app stopped. Diagnose it."_qs);
}

TEST_F(AutoCommitTest, an_agent_prompt_is_committed_with_its_first_72_characters)
{
    makeRepository();
    const QString family = u"👨‍👩‍👧"_qs;
    const struct
    {
        QString prompt;
        QString message;
    } cases[] = {
        {QString(100, u'a'), u"agent: "_qs + QString(72, u'a')},
        // The cut keeps whole characters: the family emoji is one.
        {QString(71, u'b') + family + u"tail"_qs, u"agent: "_qs + QString(71, u'b') + family},
    };
    int step = 0;
    for (const auto &item : cases) {
        runtime.setAnswer(u"agent_ios.send"_qs,
                          QJsonObject{{u"steps"_qs, QJsonArray{QJsonObject{{u"write"_qs, u"out%1.txt"_qs.arg(++step)},
                                                                           {u"content"_qs, u"made\n"_qs}}}}});
        const ConsoleReply reply = run(u"agent "_qs + item.prompt);
        EXPECT_TRUE(reply.agentRan);
        EXPECT_EQ(git({u"log"_qs, u"-1"_qs, u"--format=%s|%an"_qs}), item.message + u"|Ada Lovelace"_qs);
        EXPECT_EQ(git({u"status"_qs, u"--porcelain"_qs}), QString());
    }
}

TEST_F(AutoCommitTest, a_folder_without_git_is_left_alone)
{
    runtime.setAnswer(u"agent_ios.send"_qs, u"done"_qs);
    EXPECT_TRUE(run(u"agent tidy up"_qs).agentRan);
    EXPECT_EQ(gitCalls(), 0);
}

} // namespace
} // namespace vantle::test
