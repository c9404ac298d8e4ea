#include "extensions/GitHubReader.h"

#include "support/FakeGitHub.h"
#include "support/LocalHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <functional>

namespace vantle::test {
namespace {

class GitHubReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(github.listen());
        github.addRepo(u"o"_qs, u"r"_qs);
        github.addFile(u"o"_qs, u"r"_qs, u"skills/pdf/SKILL.md"_qs, "# pdf\n");
        github.addFile(u"o"_qs, u"r"_qs, u"docs/a b.md"_qs, "spaced\n");
    }

    GitHubReader reader(const QString &token = {})
    {
        return GitHubReader(network, GitHubHosts{github.apiBase(), github.rawBase(), u"github.com"_qs}, token);
    }

    template<typename T>
    static T wait(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }

    RepoRef repo(const QString &owner = u"o"_qs, const QString &name = u"r"_qs)
    {
        return *RepoRef::parse(owner + u'/' + name);
    }

    FakeGitHub github;
    QNetworkAccessManager network;
};

TEST_F(GitHubReaderTest, requests_carry_exact_headers_and_the_bearer_only_with_a_token)
{
    ASSERT_TRUE(wait(reader().headCommit(repo())).ok());
    const LocalHttpServer::Request plain = github.server().requests().first();
    EXPECT_EQ(plain.path, "/repos/o/r");
    EXPECT_EQ(plain.headers.value("accept"), "application/vnd.github+json");
    EXPECT_EQ(plain.headers.value("user-agent"), "VantleAgent");
    EXPECT_FALSE(plain.headers.contains("authorization"));

    const Fetched<QString> text = wait(reader(u"tok"_qs).fetchText(repo(), u"docs/a b.md"_qs));
    EXPECT_EQ(text.value, u"spaced\n"_qs);
    const LocalHttpServer::Request withToken = github.server().requests().last();
    EXPECT_EQ(withToken.path, "/repos/o/r/contents/docs/a%20b.md");
    EXPECT_EQ(withToken.headers.value("accept"), "application/vnd.github.raw+json");
    EXPECT_EQ(withToken.headers.value("authorization"), "Bearer tok");
}

TEST_F(GitHubReaderTest, head_commit_follows_the_default_branch_and_falls_back_to_its_name)
{
    EXPECT_EQ(wait(reader().headCommit(repo())).value, QString::fromLatin1(FakeGitHub::Sha));
    EXPECT_EQ(github.server().requests().last().path, "/repos/o/r/commits/main");

    github.server().setRoute("GET", "/repos/o/r/commits/main", {200, R"({"commit":{}})"});
    EXPECT_EQ(wait(reader().headCommit(repo())).value, u"main"_qs);

    github.server().setRoute("GET", "/repos/o/r", {200, "not json"});
    EXPECT_EQ(wait(reader().headCommit(repo())).error, InstallError::notFound());
}

TEST_F(GitHubReaderTest, each_status_becomes_its_error_text)
{
    struct Case
    {
        LocalHttpServer::Reply reply;
        QString text;
    };
    const QList<Case> cases{
        // A refusal is not a rate limit: only the limit headers say that.
        {{403, R"({"message":"Resource not accessible"})"}, u"Network error: Resource not accessible"_qs},
        {{403, R"({"message":"API rate limit exceeded"})", "application/json", {"x-ratelimit-remaining: 0"}},
         InstallError::rateLimited().description()},
        {{403, R"({"message":"secondary rate limit"})", "application/json", {"retry-after: 60"}},
         InstallError::rateLimited().description()},
        {{429, ""}, InstallError::rateLimited().description()},
        {{404, ""}, u"Repo not found, or it's private (only public repos are supported)."_qs},
        {{500, R"({"message":"Server exploded"})"}, u"Network error: Server exploded"_qs},
        {{502, "<html>bad gateway</html>", "text/html"}, u"Network error: HTTP 502"_qs},
    };
    EXPECT_EQ(
        InstallError::rateLimited().description(),
        u"GitHub API rate limit hit — try again shortly, or add a GitHub token in Settings for a higher limit."_qs);
    for (const Case &test : cases) {
        github.server().setRoute("GET", "/repos/o/r", test.reply);
        const Fetched<QString> head = wait(reader().headCommit(repo()));
        ASSERT_FALSE(head.ok()) << test.reply.status;
        EXPECT_EQ(head.error->description(), test.text) << test.reply.status;
    }
}

TEST_F(GitHubReaderTest, listings_keep_files_and_folders_and_a_missing_folder_is_empty)
{
    const Fetched<QList<DirEntry>> skills = wait(reader().listDirectory(repo(), u"skills"_qs));
    ASSERT_TRUE(skills.ok());
    EXPECT_EQ(skills.value, (QList<DirEntry>{{u"skills/pdf"_qs, 0, true}}));
    const Fetched<QList<DirEntry>> missing = wait(reader().listDirectory(repo(), u"agents"_qs));
    EXPECT_TRUE(missing.ok());
    EXPECT_TRUE(missing.value.isEmpty());
    EXPECT_TRUE(wait(reader().listDirectory(repo(), u"skills/pdf/SKILL.md"_qs)).value.isEmpty());

    const Fetched<QList<DirEntry>> tree = wait(reader().fetchTree(repo(), QString::fromLatin1(FakeGitHub::Sha)));
    EXPECT_EQ(tree.value, (QList<DirEntry>{{u"docs/a b.md"_qs, 7, false}, {u"skills/pdf/SKILL.md"_qs, 6, false}}));
}

TEST_F(GitHubReaderTest, only_a_contents_object_is_decoded_from_base64)
{
    const QByteArray contentsObject
        = QJsonDocument(QJsonObject{{u"encoding"_qs, u"base64"_qs}, {u"content"_qs, u"aGVs\nbG8="_qs}}).toJson();
    const QByteArray plainJson = R"({"content":"aGVsbG8="})";
    github.addFile(u"o"_qs, u"r"_qs, u"api.json"_qs, contentsObject);
    github.addFile(u"o"_qs, u"r"_qs, u"data.json"_qs, plainJson);
    github.addFile(u"o"_qs, u"r"_qs, u"latin1.txt"_qs, "caf\xe9");
    EXPECT_EQ(wait(reader().fetchText(repo(), u"api.json"_qs)).value, u"hello"_qs);
    EXPECT_EQ(wait(reader().fetchText(repo(), u"data.json"_qs)).value, QString::fromUtf8(plainJson));
    EXPECT_EQ(wait(reader().fetchData(repo(), u"data.json"_qs)).value, plainJson);
    const Fetched<QString> latin1 = wait(reader().fetchText(repo(), u"latin1.txt"_qs));
    EXPECT_TRUE(latin1.ok());
    EXPECT_TRUE(latin1.value.isEmpty());
}

TEST_F(GitHubReaderTest, downloads_try_the_raw_host_first_only_without_a_token)
{
    const QString sha = QString::fromLatin1(FakeGitHub::Sha);
    EXPECT_EQ(wait(reader().fetchData(repo(), u"docs/a b.md"_qs, sha)).value, "spaced\n");
    EXPECT_EQ(github.server().requests().last().path, "/raw/o/r/" + sha.toLatin1() + "/docs/a%20b.md");
    EXPECT_EQ(github.requestCount("/repos/"), 0);

    EXPECT_EQ(wait(reader(u"tok"_qs).fetchData(repo(), u"docs/a b.md"_qs, sha)).value, "spaced\n");
    EXPECT_EQ(github.requestCount("/raw/"), 1) << "the raw host never sees the token";

    // Raw 404 falls back to the API, whose 404 is the error.
    const Fetched<QByteArray> missing = wait(reader().fetchData(repo(), u"nope.md"_qs, sha));
    EXPECT_EQ(missing.error, InstallError::notFound());
    EXPECT_EQ(github.server().requests().last().path, "/repos/o/r/contents/nope.md");
}

TEST_F(GitHubReaderTest, downloads_over_the_cap_are_cut_off)
{
    const QString sha = QString::fromLatin1(FakeGitHub::Sha);
    github.addFile(u"o"_qs, u"r"_qs, u"exact.bin"_qs, QByteArray(GitHubReader::DownloadCap, 'x'));
    github.addFile(u"o"_qs, u"r"_qs, u"over.bin"_qs, QByteArray(GitHubReader::DownloadCap + 1, 'x'));
    EXPECT_EQ(wait(reader().fetchData(repo(), u"exact.bin"_qs, sha)).value.size(), GitHubReader::DownloadCap);
    EXPECT_FALSE(wait(reader().fetchData(repo(), u"over.bin"_qs, sha)).ok());
    EXPECT_FALSE(wait(reader(u"tok"_qs).fetchData(repo(), u"over.bin"_qs, sha)).ok());
}

TEST_F(GitHubReaderTest, an_endless_answer_to_any_request_is_cut_off_at_its_cap)
{
    const QString sha = QString::fromLatin1(FakeGitHub::Sha);
    const QByteArray shaPath = sha.toLatin1();
    const LocalHttpServer::Reply endless{.body = R"({"default_branch": "main", "tree": [)", .endless = true};
    const QString answerTooLarge = u"Network error: GitHub's answer is larger than 16 MB; it was not read."_qs;
    const QString fileTooLarge = u"Network error: the file is larger than 2000000 bytes."_qs;
    using Call = std::function<std::optional<InstallError>()>;
    const struct
    {
        QByteArray path;
        Call call;
        QString error;
    } cases[] = {
        {"/repos/o/r", [&] { return wait(reader().headCommit(repo())).error; }, answerTooLarge},
        {"/repos/o/r/git/trees/" + shaPath + "?recursive=1", [&] { return wait(reader().fetchTree(repo(), sha)).error; },
         answerTooLarge},
        {"/repos/o/r/contents/skills", [&] { return wait(reader().listDirectory(repo(), u"skills"_qs)).error; },
         answerTooLarge},
        {"/repos/o/r/contents/docs/a%20b.md", [&] { return wait(reader().fetchText(repo(), u"docs/a b.md"_qs)).error; },
         answerTooLarge},
        {"/raw/o/r/" + shaPath + "/docs/a%20b.md",
         [&] { return wait(reader().fetchData(repo(), u"docs/a b.md"_qs, sha)).error; }, fileTooLarge},
    };
    for (const auto &row : cases) {
        github.server().clearRoutes();
        github.server().setRoute("GET", row.path, endless);
        const std::optional<InstallError> error = row.call();
        ASSERT_TRUE(error) << row.path.constData();
        EXPECT_EQ(error->description(), row.error) << row.path.constData();
        EXPECT_EQ(github.server().requests().last().path, row.path);
    }
    // The client stopped reading by itself: an uncapped one reads on until
    // the server gives up. (How far the server got before it heard of the
    // stop depends on the machine's load, so that is all this says.)
    EXPECT_LT(github.server().endlessBytesSent(), vantle::test::LocalHttpServer::EndlessBound);
}

TEST_F(GitHubReaderTest, names_and_segments_from_outside_cannot_leave_the_repository)
{
    const int before = github.server().requests().size();
    EXPECT_EQ(wait(reader().headCommit(repo(u".."_qs, u"r"_qs))).error, InstallError::badRepo());
    EXPECT_EQ(wait(reader().headCommit(repo(u"o"_qs, u"r?x=1"_qs))).error, InstallError::badRepo());
    EXPECT_EQ(wait(reader().fetchText(repo(), u"skills/../../secrets"_qs)).error, InstallError::badRepo());
    EXPECT_EQ(wait(reader().listDirectory(repo(), u"./skills"_qs)).error, InstallError::badRepo());
    EXPECT_EQ(wait(reader().fetchTree(repo(), u".."_qs)).error, InstallError::badRepo());
    EXPECT_EQ(github.server().requests().size(), before) << "nothing was sent";

    wait(reader().fetchText(repo(), u"we?ird#name%2F.md"_qs));
    EXPECT_EQ(github.server().requests().last().path, "/repos/o/r/contents/we%3Fird%23name%252F.md");
}

TEST_F(GitHubReaderTest, a_token_is_refused_to_a_plain_http_host_elsewhere)
{
    GitHubReader remote(network, GitHubHosts{u"http://api.example.invalid"_qs, github.rawBase(), u"github.com"_qs},
                        u"tok"_qs);
    const Fetched<QString> head = wait(remote.headCommit(repo()));
    ASSERT_FALSE(head.ok());
    EXPECT_EQ(head.error->kind, InstallError::Kind::network);
}

TEST_F(GitHubReaderTest, a_request_with_the_token_follows_no_redirect_to_another_origin)
{
    LocalHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    elsewhere.setReply({200, R"({"default_branch":"main"})"});
    LocalHttpServer::Reply moved{302, {}};
    moved.headers.append("Location: " + elsewhere.url().toEncoded() + "/repos/o/r");
    github.server().setRoute("GET", "/repos/o/r", moved);

    EXPECT_FALSE(wait(reader(u"tok"_qs).headCommit(repo())).ok());
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the token stays with the configured host";
}

TEST_F(GitHubReaderTest, manifest_skill_paths_are_read_under_the_prefix)
{
    github.addFile(u"o"_qs, u"r"_qs, u".claude-plugin/plugin.json"_qs,
                   R"({"skills":["./skills/",".claude/skills","extra/"]})");
    github.addFile(u"o"_qs, u"r"_qs, u"plugins/x/.claude-plugin/plugin.json"_qs, R"({"skills":"./"})");
    github.addFile(u"o"_qs, u"r"_qs, u"bad/.claude-plugin/plugin.json"_qs, R"({"skills":7})");
    EXPECT_EQ(wait(reader().pluginSkillPaths(repo(), {})),
              (QStringList{u"skills"_qs, u"claude/skills"_qs, u"extra"_qs}));
    EXPECT_EQ(wait(reader().pluginSkillPaths(repo(), u"plugins/x/"_qs)), QStringList{u"plugins/x/"_qs});
    EXPECT_TRUE(wait(reader().pluginSkillPaths(repo(), u"bad/"_qs)).isEmpty());
    EXPECT_TRUE(wait(reader().pluginSkillPaths(repo(), u"none/"_qs)).isEmpty());
}

} // namespace
} // namespace vantle::test
