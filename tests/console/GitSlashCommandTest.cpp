#include "GitConsoleTestSupport.h"

#include "runtime/AgentRunner.h"

#include <QJsonArray>

namespace vantle::test {
namespace {

// The body of a steps card: its title and what follows.
QString stepsTitle(const QString &page)
{
    const QString open = u"<div class='hd'>"_qs;
    const qsizetype start = page.indexOf(open);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    return page.mid(from, page.indexOf(u"</div>"_qs, from) - from);
}

class GitSlashCommandTest : public GitConsoleTest
{
protected:
    void SetUp() override
    {
        GitConsoleTest::SetUp();
        // The runtime is configured before it is asked for a message.
        parts.agent = std::make_unique<AgentRunner>();
    }
    QString page(const QString &line) { return pageOf(run(line)); }
    QStringList branchesIn(const QString &folder, const QString &pattern) const
    {
        return git({u"branch"_qs, u"--list"_qs, u"--format=%(refname:short)"_qs, pattern}, folder)
            .split(u'\n', Qt::SkipEmptyParts);
    }
    void answerCompletion(const QString &text) const { runtime.setAnswer(u"agent_ios.complete"_qs, text); }
};

TEST_F(GitSlashCommandTest, commit_takes_the_first_line_of_the_reply_without_quotes)
{
    makeRepository();
    project.write(u"greet.py"_qs, "print('hi')\n");
    answerCompletion(u"`feat: add greeting`\nThis adds a greeting script."_qs);

    const QString card = page(u"/commit"_qs);

    EXPECT_EQ(stepsTitle(card), u"✅ Committed"_qs);
    EXPECT_TRUE(card.contains(u"<span class='msg'>feat: add greeting</span>"_qs)) << card.toStdString();
    EXPECT_EQ(git({u"log"_qs, u"-1"_qs, u"--format=%s"_qs}), u"feat: add greeting"_qs);
    // The model saw the staged diff after the fixed request.
    const QJsonArray args = runtime.calls(u"agent_ios"_qs, u"complete"_qs).first().value(u"args"_qs).toArray();
    const QString user = QString::fromUtf8(QByteArray::fromBase64(args.at(1).toString().toLatin1()));
    EXPECT_TRUE(user.startsWith(u"Write ONE concise Conventional Commits message"_qs));
    EXPECT_TRUE(user.contains(u"+print('hi')"_qs));
}

TEST_F(GitSlashCommandTest, commit_answers_before_the_runtime_when_it_cannot)
{
    struct Case
    {
        bool repository;
        QString reply;
        QString shown;
    };
    const QList<Case> cases{
        {false, {}, u"<p class='dim'>Not a git repo. Run <code>git init</code> first.</p>"_qs},
        {true, {}, u"<p class='dim'>Nothing to commit — working tree clean.</p>"_qs},
        {true, u"ERROR: rate limited"_qs, u"<p class='err'>Couldn't generate a message: ERROR: rate limited</p>"_qs},
        {true, u"\"\""_qs, u"<p class='err'>Couldn't generate a message: empty response</p>"_qs},
    };
    for (const Case &item : cases) {
        if (item.repository && !project.exists(u".git"_qs))
            makeRepository();
        if (!item.reply.isEmpty())
            project.write(u"change.txt"_qs, item.reply.toUtf8());
        answerCompletion(item.reply);
        const QString card = page(u"/commit"_qs);
        EXPECT_EQ(stepsTitle(card), u"git commit"_qs);
        EXPECT_TRUE(card.contains(item.shown)) << card.toStdString();
        if (!item.repository) {
            EXPECT_TRUE(runtime.entries().isEmpty()) << "the runtime was reached";
        }
    }
    EXPECT_EQ(git({u"log"_qs, u"--format=%s"_qs}), u"start"_qs);
}

TEST_F(GitSlashCommandTest, commit_stops_when_the_runtime_cannot_be_configured)
{
    makeRepository();
    project.write(u"change.txt"_qs, "x\n");
    apiKey.clear();

    const QString card = page(u"/commit"_qs);

    EXPECT_EQ(stepsTitle(card), u"git commit"_qs);
    EXPECT_TRUE(card.contains(u"<p class='err'>No API key for claude."_qs)) << card.toStdString();
    EXPECT_TRUE(runtime.calls(u"agent_ios"_qs, u"complete"_qs).isEmpty());
}

TEST_F(GitSlashCommandTest, create_pr_without_a_title_asks_the_model_or_falls_back)
{
    makeRepository();
    git({u"checkout"_qs, u"-q"_qs, u"-b"_qs, u"topic"_qs});
    github.setReply(json(201, {{u"html_url"_qs, u"https://github.com/octo/demo/pull/8"_qs}}));
    answerCompletion(u"'fix: tidy the readme'"_qs);
    const struct
    {
        QString key;
        QString title;
    } cases[] = {{u"sk-ant-AAAA"_qs, u"fix: tidy the readme"_qs}, {QString(), u"Update from VantleAgent"_qs}};
    for (const auto &item : cases) {
        apiKey = item.key;
        project.write(u"README.md"_qs, item.title.toUtf8());
        const QString card = page(u"/git-create-pr"_qs);
        EXPECT_EQ(stepsTitle(card), u"✅ Pull request opened"_qs) << card.toStdString();
        const QJsonObject sent = QJsonDocument::fromJson(github.requests().last().body).object();
        EXPECT_EQ(sent.value(u"title"_qs), item.title);
        EXPECT_EQ(sent.value(u"head"_qs), u"topic"_qs);
        EXPECT_EQ(git({u"log"_qs, u"-1"_qs, u"--format=%s"_qs, u"topic"_qs}, bare.path()), item.title);
    }
    EXPECT_EQ(runtime.calls(u"agent_ios"_qs, u"complete"_qs).size(), 1);
}

TEST_F(GitSlashCommandTest, create_pr_on_main_pushes_a_new_agent_branch_and_links_the_request)
{
    makeRepository();
    project.write(u"greet.py"_qs, "print('hi')\n");
    github.setReply(json(201, {{u"html_url"_qs, u"https://github.com/octo/demo/pull/7"_qs}}));

    const QString card = page(u"/git-create-pr Add greeting"_qs);

    const QStringList pushed = branchesIn(bare.path(), u"agent/*"_qs);
    ASSERT_EQ(pushed.size(), 1) << card.toStdString();
    EXPECT_TRUE(pushed.first().startsWith(u"agent/add-greeting-"_qs));
    EXPECT_EQ(git({u"log"_qs, u"-1"_qs, u"--format=%s"_qs, pushed.first()}, bare.path()), u"Add greeting"_qs);
    EXPECT_TRUE(runtime.calls(u"agent_ios"_qs, u"complete"_qs).isEmpty());

    ASSERT_EQ(github.requests().size(), 1);
    const LocalHttpServer::Request request = github.requests().first();
    EXPECT_EQ(request.path, "/repos/octo/demo/pulls");
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(),
              (QJsonObject{{u"title"_qs, u"Add greeting"_qs},
                           {u"head"_qs, pushed.first()},
                           {u"base"_qs, u"main"_qs},
                           {u"body"_qs, u"Opened from VantleAgent (`/git-create-pr`)."_qs}}));
    EXPECT_EQ(stepsTitle(card), u"✅ Pull request opened"_qs);
    EXPECT_TRUE(card.contains(u"<p class='dim'>octo/demo  ·  "_qs + pushed.first() + u" → main</p>"_qs));
    EXPECT_TRUE(
        card.contains(u"<a href=\"https://github.com/octo/demo/pull/7\">https://github.com/octo/demo/pull/7</a>"_qs));
}

TEST_F(GitSlashCommandTest, create_pr_refused_after_the_push_links_the_manual_page)
{
    makeRepository();
    git({u"checkout"_qs, u"-q"_qs, u"-b"_qs, u"topic"_qs});
    github.setReply(json(422, {{u"message"_qs, u"Validation Failed"_qs}}));

    // A clean branch other than main is pushed as it is, under a title of its own.
    const QString card = page(u"/git-create-pr"_qs);

    EXPECT_EQ(branchesIn(bare.path(), u"topic"_qs), QStringList{u"topic"_qs});
    EXPECT_EQ(QJsonDocument::fromJson(github.requests().first().body).object().value(u"title"_qs),
              u"Changes from topic"_qs);
    EXPECT_EQ(stepsTitle(card), u"⚠️ Pushed, but couldn't open the PR"_qs);
    EXPECT_TRUE(card.contains(u"<p class='err'>Validation Failed (HTTP 422)</p>\n<p class='dim'>Your branch "
                              "<code>topic</code> was pushed.\nOpen the PR manually at\n<a "
                              "href=\"https://github.com/octo/demo/pull/new/topic\">github.com/octo/demo</a>.</p>"_qs))
        << card.toStdString();
}

TEST_F(GitSlashCommandTest, an_owner_with_a_quote_sends_no_request_and_stays_escaped)
{
    makeRepository(u"oc\"<to"_qs);
    git({u"checkout"_qs, u"-q"_qs, u"-b"_qs, u"topic"_qs});

    const QString card = page(u"/git-create-pr"_qs);

    EXPECT_TRUE(github.requests().isEmpty());
    EXPECT_TRUE(card.contains(u"<p class='err'>Bad API URL.</p>"_qs)) << card.toStdString();
    EXPECT_TRUE(card.contains(u"href=\"https://github.com/oc&quot;&lt;to/demo/pull/new/topic\""_qs));
    EXPECT_TRUE(card.contains(u">github.com/oc\"&lt;to/demo</a>"_qs));
    EXPECT_FALSE(card.contains(u"oc\"<to"_qs));
}

TEST_F(GitSlashCommandTest, create_pr_stops_early_with_its_reason)
{
    struct Case
    {
        bool repository;
        bool withToken;
        bool githubRemote;
        QString shown;
    };
    const QList<Case> cases{
        {false, true, true, u"Not a git repo. Run `git init` first."_qs},
        {true, false, true,
         u"No GitHub token. Add a personal access token in the Settings tab (it's used to push and open the PR)."_qs},
        {true, true, false,
         u"No GitHub remote found. Add one:\n  git remote add origin https://github.com/&lt;owner&gt;/&lt;repo&gt;.git"_qs},
        {true, true, true,
         u"Nothing to put in a PR — the working tree is clean and you're on `main`. Make some changes (or let the "
         "agent), then run this again."_qs},
    };
    for (const Case &item : cases) {
        if (item.repository && !project.exists(u".git"_qs))
            makeRepository();
        if (item.repository)
            git({u"remote"_qs, u"set-url"_qs, u"origin"_qs,
                 item.githubRemote ? u"https://github.com/octo/demo.git"_qs : bare.path()});
        token = item.withToken ? u"ghp_testtoken"_qs : QString();
        const QString card = page(u"/git-create-pr"_qs);
        EXPECT_EQ(stepsTitle(card), u"Create PR"_qs);
        EXPECT_TRUE(card.contains(u"<p class='err'>"_qs + item.shown + u"</p>"_qs)) << card.toStdString();
    }
    EXPECT_TRUE(github.requests().isEmpty());
    EXPECT_TRUE(branchesIn(bare.path(), u"*"_qs).isEmpty());
}

} // namespace
} // namespace vantle::test
