/*
 * Checks the client that sends commands to a laptop, either directly to a companion or wrapped in
 * an envelope through a relay. Calls run to completion with QCoro::waitFor, after which the tests
 * look at the reply and at the requests the fake servers recorded. A plain local server stands in
 * where an answer has to be malformed or fail. The later tests build the client or the agent's
 * connection from stored settings, so they write settings and secrets first, and the fixture
 * clears them afterwards.
 */
#include "config/RelaySession.h"
#include "config/RemoteSetup.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteClient.h"
#include "runtime/AgentConfiguration.h"
#include "secrets/SecretStore.h"
#include "support/FakeCompanion.h"
#include "support/FakeRelay.h"
#include "support/LocalHttpServer.h"
#include "support/RelayReply.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

void setDefault(const char *key, const QVariant &value)
{
    UserDefaults::standard().setValue(QString::fromLatin1(key), value);
}

// A body that is not a JSON object gives an empty object, so a comparison with expected members
// fails and nothing crashes.
QJsonObject bodyOf(const LocalHttpServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// A companion reached directly and the same companion behind a relay whose
// base path is "/api".
class RemoteClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(companion.listen());
        ASSERT_TRUE(relay.listen());
        relay.addAccount(u"me@example.com"_qs, u"password1"_qs);
        // The laptop H1 is tied to the companion object, so commands sent through the relay are
        // answered from the same workspace as direct ones.
        relay.addHost({u"H1"_qs, u"Laptop"_qs, u"~/code"_qs, &companion});
    }
    void TearDown() override
    {
        clearRelaySession();
        disconnectRemote();
    }

    RemoteClient direct() const { return RemoteClient::direct(companion.url(), FakeCompanion::token()); }
    RemoteClient relayed() const
    {
        return RemoteClient::relay(relay.url(), FakeRelay::tokenFor(u"me@example.com"_qs), u"H1"_qs);
    }

    FakeCompanion companion;
    FakeRelay relay{"/api"};
};

TEST_F(RemoteClientTest, direct_ping_is_a_bare_get_with_the_bearer_token)
{
    RemoteClient client = direct();
    const LaptopCommandClient::Reply reply = QCoro::waitFor(client.call(u"ping"_qs, QJsonObject(), "GET"));

    ASSERT_TRUE(reply.object) << reply.error.toStdString();
    EXPECT_EQ(reply.object->value(u"host").toString(), FakeCompanion::hostName());
    ASSERT_EQ(companion.requests().size(), 1);
    const LocalHttpServer::Request &sent = companion.requests().first();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, "/ping");
    EXPECT_EQ(sent.headers.value("authorization"), "Bearer " + FakeCompanion::token().toUtf8());
    // The arguments of a GET are not sent, so there is no body and also no content type to
    // describe one.
    EXPECT_TRUE(sent.body.isEmpty());
    EXPECT_FALSE(sent.headers.contains("content-type"));
}

TEST_F(RemoteClientTest, relay_calls_post_the_envelope_under_the_base_path_and_unwrap_the_result)
{
    RemoteClient client = relayed();
    const LaptopCommandClient::Reply reply = QCoro::waitFor(client.call(u"ping"_qs, QJsonObject(), "GET"));

    ASSERT_TRUE(reply.object) << reply.error.toStdString();
    EXPECT_EQ(reply.object->value(u"workspace").toString(), companion.workspace());
    ASSERT_EQ(relay.requests().size(), 1);
    const LocalHttpServer::Request &sent = relay.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/cmd");
    EXPECT_EQ(sent.headers.value("content-type"), "application/json");
    // Through the relay the operation's name moves from the path into the body, and the GET asked
    // for above becomes a POST. The comparison of JSON objects does not depend on the order of
    // their members.
    EXPECT_EQ(bodyOf(sent),
              (QJsonObject{{u"host_id"_qs, u"H1"_qs}, {u"op"_qs, u"ping"_qs}, {u"args"_qs, QJsonObject()}}));
    EXPECT_TRUE(companion.requests().isEmpty()) << "the relay forwards; the tunnel is not used";
}

TEST_F(RemoteClientTest, each_failure_reads_as_its_error_text)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    // Both clients talk to the same server and differ only in transport. The same kind of body can
    // therefore mean different things: a bare array is an empty success for the direct client,
    // while an array as the relay's result is an error.
    const RemoteClient plain = RemoteClient::direct(server.url(), u"t"_qs);
    const RemoteClient enveloped = RemoteClient::relay(server.url(), u"t"_qs, u"H"_qs);
    struct Case
    {
        const char *name;
        const RemoteClient *client;
        LocalHttpServer::Reply reply;
        QString error; // empty: no error
    } cases[] = {
        {"direct 401 with an error text", &plain, relayReply(401, R"({"error": "bad token"})"),
         u"remote error 401: bad token"_qs},
        {"503 with a page", &plain, relayReply(503, "<html>down</html>", "text/html"),
         u"remote error 503: HTTP 503"_qs},
        {"direct array reads as empty", &plain, relayReply(200, "[1]"), QString()},
        {"relay without result", &enveloped, relayReply(200, R"({"ok": true})"), u"unexpected response from remote"_qs},
        {"relay result is an array", &enveloped, relayReply(200, R"({"result": [1]})"),
         u"unexpected response from remote"_qs},
        {"relay laptop-side error", &enveloped, relayReply(200, R"({"result": {"error": "no such file"}})"),
         u"remote error 400: no such file"_qs},
        {"relay error next to data", &enveloped, relayReply(200, R"({"result": {"error": "x", "ok": false}})"),
         QString()},
    };
    for (const Case &c : cases) {
        server.setReply(c.reply);
        // A missing error is turned into an empty string, which is how the table writes success.
        // The table's last two rows differ only by the "ok" member: an error alone fails the call,
        // but next to other data it is passed on as part of the result.
        const RemoteClient::CallReply reply = QCoro::waitFor(c.client->call(u"write"_qs, QJsonObject()));
        EXPECT_EQ(reply.error.value_or(QString()), c.error) << c.name;
    }

    // "ok" false next to an error is data: the write reports false.
    server.setReply(relayReply(200, R"({"result": {"error": "read-only", "ok": false}})"));
    const RemoteClient::WriteReply written = QCoro::waitFor(enveloped.writeText(u"a.txt"_qs, u"x"_qs));
    EXPECT_FALSE(written.error);
    EXPECT_FALSE(written.ok);

    // Nothing listens: the network's own words.
    const RemoteClient closed = RemoteClient::direct(QUrl(u"http://127.0.0.1:1"_qs), u"t"_qs);
    const RemoteClient::CallReply refused = QCoro::waitFor(closed.call(u"exec"_qs, QJsonObject()));
    ASSERT_TRUE(refused.error);
    EXPECT_FALSE(refused.error->isEmpty());
}

TEST_F(RemoteClientTest, an_endless_answer_to_any_operation_is_cut_off_at_its_cap_on_either_transport)
{
    // The body opens a JSON string and never closes it, so the answer can neither end nor be
    // parsed. Only the size limit can finish the call.
    const LocalHttpServer::Reply endless{.body = R"({"result": {"b64": ")", .endless = true};
    // The hook holds this by reference and reads it for each operation, so setting it switches the
    // endless answer on for one operation, and clearing it switches that off.
    QString endlessOp;
    companion.setAnswerHook([&](const QString &op, const QJsonObject &) -> std::optional<LocalHttpServer::Reply> {
        if (op != endlessOp)
            return std::nullopt;
        return endless;
    });
    const QString longAnswer = u"The laptop's answer is larger than 16 MB; it was not read."_qs;
    const QString shortAnswer = u"The laptop's answer is larger than 64 KB; it was not read."_qs;
    // The limit depends on the operation: 64 KB for ping and write, whose answers are short, and
    // 16 MB for list, exec and read, which carry content. A read that is too large has its own
    // wording, about the file and not the answer.
    const struct
    {
        const char *op;
        QByteArray method;
        QString error;
    } cases[] = {
        {"ping", "GET", shortAnswer},
        {"list", "POST", longAnswer},
        {"exec", "POST", longAnswer},
        {"read", "POST", u"The laptop's file is larger than 16 MB; it was not read."_qs},
        {"write", "POST", shortAnswer},
    };
    // One set of arguments serves the whole table, holding the path, folder and command that the
    // different operations may look for.
    const QJsonObject args{{u"path"_qs, u"a.txt"_qs}, {u"subdir"_qs, u"."_qs}, {u"cmd"_qs, u"ls"_qs}};
    for (const auto &row : cases) {
        const QString op = QString::fromLatin1(row.op);
        endlessOp = op;
        const RemoteClient::CallReply straight = QCoro::waitFor(direct().send(op, args, row.method));
        EXPECT_EQ(straight.error, row.error) << row.op;
        endlessOp.clear();

        // The relay itself gives the endless answer here, so the command is not passed to the
        // companion. The override is removed again before the next row.
        relay.setOverride("/cmd", endless);
        const RemoteClient::CallReply relayedReply = QCoro::waitFor(relayed().send(op, args, row.method));
        EXPECT_EQ(relayedReply.error, row.error) << row.op << " through the relay";
        relay.clearOverrides();
    }
    // Five rows give five recorded operations, one from each direct call. A higher count would
    // mean that a relayed call had reached the companion or that a call had been repeated after
    // the cut-off.
    EXPECT_EQ(companion.operations().size(), qsizetype(std::size(cases)));
}

TEST_F(RemoteClientTest, tokens_go_only_over_https_or_to_this_computer)
{
    // Three ways to be refused: plain http to a named host, a scheme other than http or https even
    // on loopback, and plain http to a private network address, which is not this computer. The
    // refusal arrives as the reply's error text.
    for (const char *address : {"http://example.com:9", "ftp://127.0.0.1/", "http://192.168.1.5:8765"}) {
        const RemoteClient client = RemoteClient::direct(QUrl(QString::fromLatin1(address)), u"t"_qs);
        EXPECT_EQ(QCoro::waitFor(client.call(u"ping"_qs, QJsonObject())).error,
                  QString::fromLatin1(RemoteClient::InsecureAddress))
            << address;
    }
}

TEST_F(RemoteClientTest, exec_list_and_write_read_their_members_with_defaults)
{
    // The prepared answer has only "stdout", so the checks show the defaults for the other
    // members: an empty stderr and exit code 0.
    companion.setExecAnswer(u"only-stdout"_qs, {{u"stdout"_qs, u"hi"_qs}});
    // The same calls run once over each transport. The second round writes the same file with the
    // same text, so the listing still holds one entry.
    for (const RemoteClient &client : {direct(), relayed()}) {
        const RemoteClient::ExecReply ran = QCoro::waitFor(client.exec(u"only-stdout"_qs, u"."_qs));
        EXPECT_EQ(ran.stdoutText, u"hi"_qs);
        EXPECT_EQ(ran.stderrText, QString());
        EXPECT_EQ(ran.code, 0);

        const RemoteClient::ExecReply shell
            = QCoro::waitFor(client.exec(u"echo out; echo err >&2; exit 3"_qs, u"."_qs));
        EXPECT_EQ(shell.stdoutText, u"out\n"_qs);
        EXPECT_EQ(shell.stderrText, u"err\n"_qs);
        EXPECT_EQ(shell.code, 3);

        const RemoteClient::WriteReply written = QCoro::waitFor(client.writeText(u"sub/a.txt"_qs, u"text"_qs));
        EXPECT_TRUE(written.ok);
        const RemoteClient::ListReply listed = QCoro::waitFor(client.list(u"."_qs));
        EXPECT_EQ(listed.files, QStringList{u"sub/a.txt"_qs});
    }
    // Read from disk, not through the client, so it proves that the text and the new subfolder
    // really arrived in the workspace.
    QFile written(companion.workspace() + u"/sub/a.txt"_qs);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "text");
}

TEST_F(RemoteClientTest, modification_times_come_from_mtimes_in_seconds)
{
    QFile file(companion.workspace() + u"/a.txt"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The time ends in half a second on purpose: 1700000000500 ms is 1700000000.5 s. If the
    // fraction were dropped on the way, the result would be 500 ms early and the comparison below
    // would fail.
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1700000000500, Qt::UTC);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Qt can set a file's time only while the file is open, so the file created above is opened a
    // second time for this.
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    const RemoteClient::TimesReply times = QCoro::waitFor(direct().listModificationTimes(u"."_qs));
    ASSERT_FALSE(times.error);
    EXPECT_EQ(times.times.value(u"a.txt"_qs), stamp);

    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    // Both members have the wrong type inside. The number 2 among the names empties the whole file
    // list, including the valid "a", and a time given as text yields no entry. Neither turns into
    // a made-up value.
    server.setReply(relayReply(200, R"({"files": ["a", 2], "mtimes": {"a": "yesterday"}})"));
    const RemoteClient odd = RemoteClient::direct(server.url(), u"t"_qs);
    EXPECT_TRUE(QCoro::waitFor(odd.listModificationTimes(u"."_qs)).times.isEmpty());
    EXPECT_TRUE(QCoro::waitFor(odd.list(u"."_qs)).files.isEmpty());
}

TEST_F(RemoteClientTest, current_prefers_the_relay_laptop_and_refuses_unsafe_addresses)
{
    EXPECT_FALSE(RemoteClient::current());

    setDefault(RelayKeys::RemoteUrl, companion.url().toString());
    writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken));
    ASSERT_TRUE(RemoteClient::current());
    EXPECT_FALSE(RemoteClient::current()->isRelay());

    // The tunnel's address and token stay stored, so this shows that a chosen relay laptop takes
    // precedence over a complete tunnel.
    saveRelaySession(relay.url().toString(), u"me@example.com"_qs, FakeRelay::tokenFor(u"me@example.com"_qs));
    selectRelayHost(u"H1"_qs, u"Laptop"_qs, u"~/code"_qs);
    ASSERT_TRUE(RemoteClient::current());
    EXPECT_EQ(RemoteClient::current()->transport().relayHostId, u"H1"_qs);

    // With the session gone the tunnel counts again, but its address is now plain http to another
    // computer. No client is returned at all, although a token is still stored.
    clearRelaySession();
    setDefault(RelayKeys::RemoteUrl, u"http://example.com:8765"_qs);
    EXPECT_FALSE(RemoteClient::current());
}

TEST_F(RemoteClientTest, the_agent_gets_the_laptop_only_in_remote_mode_and_over_a_safe_address)
{
    setDefault(RelayKeys::RemoteUrl, u"https://tunnel.example"_qs);
    writeSecret(u"tok"_qs, QString::fromLatin1(RelayKeys::RemoteToken));
    // Only the stored settings are read and turned into the agent's connection, so the tunnel's
    // address does not have to exist.
    const AgentConfigSources::Remote direct = AgentConfiguration::remoteConnection(RemoteSetup::read());
    EXPECT_TRUE(direct.on);
    EXPECT_EQ(direct.url, u"https://tunnel.example"_qs);
    EXPECT_EQ(direct.token, u"tok"_qs);
    EXPECT_EQ(direct.relayHostId, QString());

    setDefault(RelayKeys::RemoteAgentMode, false);
    EXPECT_FALSE(AgentConfiguration::remoteConnection(RemoteSetup::read()).on);
    // Remote mode is switched on again, so that the address alone decides the next result.
    setDefault(RelayKeys::RemoteAgentMode, true);
    setDefault(RelayKeys::RemoteUrl, u"http://tunnel.example"_qs);
    const AgentConfigSources::Remote plain = AgentConfiguration::remoteConnection(RemoteSetup::read());
    EXPECT_FALSE(plain.on);
    EXPECT_EQ(plain.token, QString()) << "the token is not handed on for a plain-http address";
}

TEST_F(RemoteClientTest, the_simulator_list_is_deduplicated_and_sorted)
{
    setDefault(RelayKeys::RemoteUrl, companion.url().toString());
    writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken));
    const QString command = QString::fromLatin1(RemoteClient::SimulatorListCommand);
    // "iPhone 15" is listed under two systems and "Old" is not available. Dropping "Old" and the
    // second "iPhone 15" leaves two names, and sorting puts "iPad Air" first, because "a" comes
    // before "h" after the shared "iP".
    const QJsonObject devices{
        {u"devices"_qs,
         QJsonObject{{u"iOS-17"_qs, QJsonArray{QJsonObject{{u"name"_qs, u"iPhone 15"_qs}, {u"isAvailable"_qs, true}},
                                               QJsonObject{{u"name"_qs, u"iPad Air"_qs}, {u"isAvailable"_qs, true}}}},
                     {u"iOS-18"_qs, QJsonArray{QJsonObject{{u"name"_qs, u"iPhone 15"_qs}, {u"isAvailable"_qs, true}},
                                               QJsonObject{{u"name"_qs, u"Old"_qs}, {u"isAvailable"_qs, false}}}}}}};
    // The answer is tied to the exact command text, so the client has to send this very command to
    // get the list.
    companion.setExecAnswer(command, {{u"stdout"_qs, QString::fromUtf8(QJsonDocument(devices).toJson())}});
    const RemoteClient::SimulatorsReply listed = QCoro::waitFor(RemoteClient::remoteSimulatorDevices());
    EXPECT_FALSE(listed.error);
    EXPECT_EQ(listed.names, (QStringList{u"iPad Air"_qs, u"iPhone 15"_qs}));
    EXPECT_EQ(companion.operations().last().value(u"cwd").toString(), u"."_qs);

    companion.setExecAnswer(command, {{u"stdout"_qs, u"{}"_qs}, {u"code"_qs, 1}});
    EXPECT_EQ(QCoro::waitFor(RemoteClient::remoteSimulatorDevices()).error, u"unexpected response from remote"_qs);
    // A list that holds a number where a device object belongs gives no value, which callers can
    // tell apart from a valid list without devices.
    EXPECT_EQ(RemoteClient::simulatorNames(R"({"devices": {"r": [1]}})"), std::nullopt);
}

} // namespace
} // namespace vantle::test
