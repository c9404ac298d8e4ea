/*
 * Sends RelayAuth's calls over real HTTP to servers on this computer and checks both directions:
 * the path, headers and JSON body that go out, and how the answer is read. The fixture starts one
 * server per test; a test stores a canned reply with answer(), waits for a call on a client from
 * auth(), then looks at the result and at the requests the server recorded. The reply must be
 * stored before the call. Two tests stand outside the fixture: one feeds endless bodies through
 * FakeRelay, the other uses only the stored defaults.
 */
#include "accounts/RelayAuth.h"
#include "platform/UserDefaults.h"

#include "core/ReplySizeCap.h"
#include "support/FakeRelay.h"
#include "support/LocalHttpServer.h"
#include "support/RelayReply.h"

#include <QJsonDocument>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>

using vantle::test::FakeRelay;
using vantle::test::LocalHttpServer;
using vantle::test::relayReply;

namespace {

class RelayAuthTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a server
    // that never started.
    void SetUp() override { ASSERT_TRUE(relay.listen()); }

    // The reply stays in force until the next answer(), so one call can serve several requests, as
    // in the base path test with its two suffixes.
    void answer(int status, const QByteArray &body, const QByteArray &type = "application/json")
    {
        relay.setReply(relayReply(status, body, type));
    }

    RelayAuth auth(const QString &suffix = {}) const { return RelayAuth(QUrl(relay.url().toString() + suffix)); }

    // The index counts from 0 over the whole test, not from the last answer(), and must be below
    // the number of requests. A body that isn't a JSON object gives an empty object, so a
    // comparison fails instead of crashing.
    QJsonObject sentBody(int index = 0) const
    {
        return QJsonDocument::fromJson(relay.requests().at(index).body).object();
    }

    LocalHttpServer relay;
};

} // namespace

TEST_F(RelayAuthTest, a_base_path_stays_in_front_of_every_endpoint)
{
    answer(200, R"({"hosts":[]})");
    // Both spellings must reach /api/hosts. Plain URL resolution of "hosts" against "/api" would
    // drop the last segment and give /hosts, while simple joining after "/api/" could double the
    // slash.
    for (const QString &suffix : {QStringLiteral("/api"), QStringLiteral("/api/")}) {
        const auto reply = QCoro::waitFor(auth(suffix).hosts(QStringLiteral("t")));
        ASSERT_TRUE(reply);
        EXPECT_EQ(relay.requests().last().path, "/api/hosts") << suffix.toStdString();
        EXPECT_EQ(relay.requests().last().method, "GET");
        EXPECT_EQ(relay.requests().last().headers.value("authorization"), "Bearer t");
    }
}

TEST_F(RelayAuthTest, refusals_read_the_error_member_or_the_status)
{
    // A string in the error member becomes the text after the status. HTML, and an error member
    // that is a number, both fall back to "HTTP 503", so the page's markup isn't shown to the
    // user.
    struct Case
    {
        QByteArray body;
        QByteArray type;
        QString text;
    } cases[] = {
        {R"({"error":"maintenance"})", "application/json", QStringLiteral("relay 503: maintenance")},
        {"<html><body>Service Unavailable</body></html>", "text/html", QStringLiteral("relay 503: HTTP 503")},
        {R"({"error":42})", "application/json", QStringLiteral("relay 503: HTTP 503")},
    };
    for (const Case &c : cases) {
        answer(503, c.body, c.type);
        const auto reply = QCoro::waitFor(auth().forgotPassword(QStringLiteral("a@b")));
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->description(), c.text);
    }
}

TEST_F(RelayAuthTest, login_needs_a_token_string)
{
    // The number isn't turned into the text "7": a token of another type is an error.
    answer(200, R"({"token":7})");
    auto reply = QCoro::waitFor(auth().login(QStringLiteral("a@b"), QStringLiteral("pw"), false));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->description(), QStringLiteral("unexpected response from relay"));

    answer(200, "not json");
    reply = QCoro::waitFor(auth().login(QStringLiteral("a@b"), QStringLiteral("pw"), false));
    EXPECT_EQ(reply.error->kind, RelayAuth::Error::Kind::badResponse);

    // The check is on the type, not the length, so an empty string counts as a token. The address
    // has blanks and a capital to show that it is sent as typed, neither trimmed nor lowercased.
    answer(200, R"({"token":""})");
    reply = QCoro::waitFor(auth().login(QStringLiteral(" A@b "), QStringLiteral("pw"), false));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply.value, QString());
    const auto &sent = relay.requests().last();
    EXPECT_EQ(sent.path, "/auth/login");
    EXPECT_EQ(sent.headers.value("content-type"), "application/json");
    EXPECT_FALSE(sent.headers.contains("authorization"));
    // Two logins came before this one, so its body is at index 2.
    EXPECT_EQ(sentBody(2), (QJsonObject{{"email", " A@b "}, {"password", "pw"}}));
}

TEST_F(RelayAuthTest, registration_carries_the_configured_access_code)
{
    // login() takes no access code as an argument; the one expected in the request body comes from
    // this stored default.
    UserDefaults::standard().setValue(QString::fromLatin1(RelayAuth::kAccessCode),
                                      QStringLiteral("VNT0123456789abcdef0123"));
    answer(200, R"({"token":"tok"})");
    // With true as its last argument the same call registers: the path becomes /auth/register and
    // the body gains access_code.
    const auto reply = QCoro::waitFor(auth().login(QStringLiteral("a@b"), QStringLiteral("secret12"), true));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply.value, QStringLiteral("tok"));
    EXPECT_EQ(relay.requests().last().path, "/auth/register");
    EXPECT_EQ(sentBody(),
              (QJsonObject{{"email", "a@b"}, {"password", "secret12"}, {"access_code", "VNT0123456789abcdef0123"}}));
    // The defaults are shared by the whole process, so the code is removed to keep it out of later
    // registrations.
    UserDefaults::standard().remove(QString::fromLatin1(RelayAuth::kAccessCode));
}

TEST_F(RelayAuthTest, members_with_defaults_take_them)
{
    answer(200, R"({"verified":true})");
    const auto status = QCoro::waitFor(auth().status(QStringLiteral("tok")));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status.value->verified);
    EXPECT_EQ(status.value->email, QString());
    EXPECT_FALSE(status.value->bounced);
    EXPECT_EQ(relay.requests().last().path, "/auth/status");

    // The answer names no address, so the result takes the requested one as the new email.
    answer(200, R"({"token":"new"})");
    const auto changed
        = QCoro::waitFor(auth().changeEmail(QStringLiteral("tok"), QStringLiteral("n@x.org"), QStringLiteral("pw")));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed.value->token, QStringLiteral("new"));
    EXPECT_EQ(changed.value->email, QStringLiteral("n@x.org"));
    EXPECT_EQ(relay.requests().last().headers.value("authorization"), "Bearer tok");
    EXPECT_EQ(sentBody(1), (QJsonObject{{"new_email", "n@x.org"}, {"password", "pw"}}));
}

TEST_F(RelayAuthTest, hosts_are_all_objects_or_none)
{
    answer(200, R"({"hosts":[{"host_id":"h1"}]})");
    auto reply = QCoro::waitFor(auth().hosts(QStringLiteral("t")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply.value, (QList<RelayAuth::HostInfo>{{"h1", "host", "~"}}));

    // One entry that isn't an object, the 3, empties the whole list, h1 included, yet the call
    // still succeeds.
    answer(200, R"({"hosts":[{"host_id":"h1"},3]})");
    reply = QCoro::waitFor(auth().hosts(QStringLiteral("t")));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply.value->isEmpty());
}

TEST_F(RelayAuthTest, a_bug_report_sends_a_token_only_when_given)
{
    answer(200, R"({"url":"https://relay.example/bug/9"})");
    auto reply = QCoro::waitFor(auth().submitBugReport(std::nullopt, QStringLiteral("T"), QStringLiteral("B")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply.value, QStringLiteral("https://relay.example/bug/9"));
    EXPECT_FALSE(relay.requests().last().headers.contains("authorization"));
    EXPECT_TRUE(sentBody().value("build").toString().contains(u'('));

    // An empty body is a success here, with an empty URL, whereas login() refuses an answer that
    // doesn't parse.
    answer(200, "");
    reply = QCoro::waitFor(auth().submitBugReport(QStringLiteral("t"), QStringLiteral("T"), QStringLiteral("B")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply.value, QString());
    EXPECT_EQ(relay.requests().last().headers.value("authorization"), "Bearer t");
}

TEST_F(RelayAuthTest, secrets_go_only_over_https_or_to_this_computer)
{
    const auto reply = QCoro::waitFor(RelayAuth(QUrl(QStringLiteral("http://relay.example")))
                                          .login(QStringLiteral("a@b"), QStringLiteral("password"), false));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->description(), QStringLiteral("Enter a valid https server URL."));
    EXPECT_TRUE(relay.requests().isEmpty());
}

TEST_F(RelayAuthTest, a_redirect_to_another_origin_is_not_followed)
{
    // The second server listens on its own port, which makes it another origin. It records what
    // arrives, so its empty list shows that the request and its token didn't get there.
    LocalHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    LocalHttpServer::Reply redirect = relayReply(307, {}, "text/plain");
    redirect.headers = {"Location: " + elsewhere.url().toString().toUtf8() + "/auth/status"};
    relay.setReply(redirect);
    const auto reply = QCoro::waitFor(auth().status(QStringLiteral("secret-token")));
    EXPECT_FALSE(reply);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(RelayAuthEndlessAnswerTest, sign_in_status_and_host_list_are_each_cut_off_at_their_cap)
{
    FakeRelay relay;
    ASSERT_TRUE(relay.listen());
    relay.addAccount(QStringLiteral("dev@example.org"), QStringLiteral("secret12"));
    const QString token = FakeRelay::tokenFor(QStringLiteral("dev@example.org"));
    const RelayAuth auth(relay.url());
    using Call = std::function<std::optional<RelayAuth::Error>()>;
    const struct
    {
        QByteArray path;
        Call call;
        qint64 cap;
    } cases[] = {
        {"/auth/login",
         [&] { return QCoro::waitFor(auth.login(QStringLiteral("dev@example.org"), QStringLiteral("secret12"), false)).error; },
         RelayAuth::MaxAnswerBytes},
        {"/auth/status", [&] { return QCoro::waitFor(auth.status(token)).error; }, RelayAuth::MaxAnswerBytes},
        {"/hosts", [&] { return QCoro::waitFor(auth.hosts(token)).error; }, RelayAuth::MaxHostListBytes},
    };
    for (const auto &row : cases) {
        // Drops the previous row's override, so that only the path under test is endless.
        relay.clearOverrides();
        // The body starts as a well-formed answer with both token and hosts, so the call has to
        // stop because of the size and not because of the content.
        relay.setOverride(row.path, LocalHttpServer::Reply{.body = R"({"token": "t", "hosts": [)", .endless = true});
        const std::optional<RelayAuth::Error> error = row.call();
        ASSERT_TRUE(error) << row.path.constData();
        EXPECT_EQ(error->description(), ReplySizeCap::exceededText(QStringLiteral("The relay's answer"), row.cap))
            << row.path.constData();
        // A failure on some other path wouldn't count: the last request must be the overridden
        // one.
        EXPECT_EQ(relay.paths().last(), row.path);
    }
}

TEST(RelayAuthDefaultsTest, from_defaults_needs_a_stored_url)
{
    // A URL left by earlier code in this process would make the empty case fail, so it is removed
    // first.
    UserDefaults::standard().remove(QStringLiteral("relay.url"));
    EXPECT_FALSE(RelayAuth::fromDefaults());
    UserDefaults::standard().setValue(QStringLiteral("relay.url"), QStringLiteral("https://relay.example/api"));
    ASSERT_TRUE(RelayAuth::fromDefaults());
    EXPECT_EQ(RelayAuth::fromDefaults()->endpoint(QStringLiteral("hosts")),
              QUrl(QStringLiteral("https://relay.example/api/hosts")));
    UserDefaults::standard().remove(QStringLiteral("relay.url"));
}
