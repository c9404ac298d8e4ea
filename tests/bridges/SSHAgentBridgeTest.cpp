#include "config/AccountScope.h"
#include "support/LoopbackSshd.h"

#include "bridges/SSHAgentBridge.h"
#include "bridges/SSHHostStore.h"
#include "bridges/SSHService.h"
#include "secrets/SecretStore.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using vantle::test::LoopbackSshd;

namespace {

class SSHAgentBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project.mkdir(QStringLiteral(".vantle"));
        vantle = project.filePath(QStringLiteral(".vantle"));
    }
    void TearDown() override
    {
        if (bridge) {
            bridge->cancel();
            EXPECT_TRUE(vantle::test::waitUntil([&] { return !bridge->isRunning(); }));
        }
    }

    void startBridge()
    {
        bridge = std::make_unique<SSHAgentBridge>(vantle, store);
        handled = std::make_unique<QSignalSpy>(bridge.get(), &SSHAgentBridge::requestHandled);
        bridge->start();
    }

    // Writes the request and waits until the bridge has dealt with it.
    void ask(const QByteArray &request)
    {
        const int before = int(handled->count());
        QFile file(QDir(vantle).filePath(QStringLiteral("ssh_req.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(request);
        file.close();
        ASSERT_TRUE(vantle::test::waitUntil([&] { return handled->count() > before; }, 30000));
        EXPECT_FALSE(QFile::exists(file.fileName()));
    }

    QJsonObject answer(const QString &id) const
    {
        QFile file(QDir(vantle).filePath(QStringLiteral("ssh_resp_") + id + QStringLiteral(".json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QJsonObject ask(const QString &id, const QString &alias, const QString &command = QString())
    {
        QJsonObject request{{QStringLiteral("id"), id}, {QStringLiteral("alias"), alias}};
        if (!command.isNull())
            request.insert(QStringLiteral("command"), command);
        ask(QJsonDocument(request).toJson(QJsonDocument::Compact));
        return answer(id);
    }

    SSHHostConfig addHost(const QString &alias, const QString &host, qint64 port, const QString &user,
                          bool enabled = true)
    {
        SSHHostConfig config = SSHHostConfig::newHost();
        config.alias = alias;
        config.host = host;
        config.port = port;
        config.username = user;
        config.enabled = enabled;
        store.upsert(config, std::nullopt);
        return config;
    }

    static QJsonObject failed(const QString &id, const QString &error)
    {
        return {{QStringLiteral("id"), id}, {QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
    }

    vantle::test::TempProject project;
    QString vantle;
    AccountScope accountScope;
    SSHHostStore store{accountScope};
    std::unique_ptr<SSHAgentBridge> bridge;
    std::unique_ptr<QSignalSpy> handled;
};

TEST_F(SSHAgentBridgeTest, lists_the_enabled_hosts)
{
    startBridge();
    const QJsonObject none = ask(QStringLiteral("r1"), QStringLiteral("list"));
    addHost(QStringLiteral("off"), QStringLiteral("10.0.0.9"), 22, QStringLiteral("me"), false);
    const QJsonObject allDisabled = ask(QStringLiteral("r2"), QStringLiteral("list"));
    addHost(QStringLiteral("vps"), QStringLiteral("vps.example"), 22, QStringLiteral("deploy"));
    addHost(QStringLiteral("box"), QStringLiteral("10.0.0.5"), 2222, QString());
    addHost(QStringLiteral("plain"), QStringLiteral("plain.example"), 22, QString());

    const QJsonObject listed = ask(QStringLiteral("r3"), QStringLiteral("list"));

    const QString noHosts
        = QStringLiteral("No remote hosts registered. Ask the user to add one in Settings → Remote Hosts (SSH).");
    EXPECT_EQ(none, (QJsonObject{{"id", "r1"}, {"ok", true}, {"output", noHosts}}));
    EXPECT_EQ(allDisabled, (QJsonObject{{"id", "r2"}, {"ok", true}, {"output", noHosts}}));
    EXPECT_EQ(listed, (QJsonObject{{"id", "r3"},
                                   {"ok", true},
                                   {"output", "Registered hosts:\nvps  (deploy@vps.example)\nbox  (10.0.0.5:2222)\n"
                                              "plain  (plain.example)"}}));
}

TEST_F(SSHAgentBridgeTest, unknown_disabled_and_near_list_aliases_name_no_host)
{
    addHost(QStringLiteral("off"), QStringLiteral("10.0.0.9"), 22, QStringLiteral("me"), false);
    startBridge();
    for (const QString &alias : {QStringLiteral("List"), QStringLiteral(" list"), QStringLiteral("list "),
                                 QStringLiteral("off"), QStringLiteral("nowhere")}) {
        SCOPED_TRACE(alias.toStdString());

        const QJsonObject reply = ask(QStringLiteral("q"), alias, QStringLiteral("uname -a"));

        EXPECT_EQ(reply,
                  failed(QStringLiteral("q"), QStringLiteral("No enabled host with alias '") + alias
                                                  + QStringLiteral("'. Use alias='list' to see registered hosts.")));
    }
}

TEST_F(SSHAgentBridgeTest, refuses_a_host_without_a_pinned_key_and_never_pins_it)
{
    LoopbackSshd sshd;
    ASSERT_TRUE(sshd.start()) << sshd.error().toStdString();
    SSHHostConfig host = addHost(QStringLiteral("vps"), QStringLiteral("127.0.0.1"), sshd.port(), sshd.user());
    host.authMethod = QStringLiteral("key");
    store.upsert(host, sshd.privateKey(LoopbackSshd::ClientKey::ed25519));
    startBridge();

    const QJsonObject reply = ask(QStringLiteral("u1"), QStringLiteral("vps"), QStringLiteral("uname -a"));

    EXPECT_EQ(reply, failed(QStringLiteral("u1"),
                            QStringLiteral("Host key for 'vps' isn't pinned yet. Ask the user to run Test connection "
                                           "for it in Settings → Remote Hosts (SSH).")));
    EXPECT_EQ(store.host(host.id)->knownHostKey, QString());
    EXPECT_EQ(sshd.connectionsSeen(), 0);
    store.remove(host);
}

TEST_F(SSHAgentBridgeTest, runs_the_command_on_a_pinned_host)
{
    LoopbackSshd sshd;
    ASSERT_TRUE(sshd.start()) << sshd.error().toStdString();
    SSHHostConfig host = addHost(QStringLiteral("vps"), QStringLiteral("127.0.0.1"), sshd.port(), sshd.user());
    host.authMethod = QStringLiteral("key");
    host.knownHostKey = sshd.hostFingerprint();
    const QString key = sshd.privateKey(LoopbackSshd::ClientKey::p384);
    store.upsert(host, key);
    startBridge();

    const QJsonObject reply
        = ask(QStringLiteral("run-1"), QStringLiteral("vps"), QStringLiteral("echo out; echo err >&2; exit 4"));
    SSHHostConfig noSecret = *store.host(host.id);
    store.upsert(noSecret, QString());
    const QJsonObject withoutSecret = ask(QStringLiteral("run-2"), QStringLiteral("vps"), QStringLiteral("true"));

    EXPECT_EQ(reply.value(QStringLiteral("id")).toString(), QStringLiteral("run-1"));
    EXPECT_EQ(reply.value(QStringLiteral("ok")), QJsonValue(true));
    EXPECT_EQ(reply.value(QStringLiteral("output")).toString(), QStringLiteral("out\nerr\n"));
    EXPECT_EQ(withoutSecret, failed(QStringLiteral("run-2"), QString::fromLatin1(SSHService::NoSecretText)));
    // The key never reaches an answer.
    QFile answerFile(QDir(vantle).filePath(QStringLiteral("ssh_resp_run-1.json")));
    ASSERT_TRUE(answerFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(answerFile.readAll().contains("PRIVATE KEY"));
    store.remove(host);
}

TEST_F(SSHAgentBridgeTest, stale_malformed_and_badly_named_requests_are_deleted_unanswered)
{
    vantle::test::HostileProject hostile(vantle);
    startBridge();
    const QByteArray rows[] = {
        "{\"id\":\"a/b\",\"alias\":\"list\"}",
        "{\"id\":\"..\\/x\",\"alias\":\"list\"}",
        "{\"id\":\"\",\"alias\":\"list\"}",
        "{\"id\":\"" + QByteArray(129, 'a') + "\",\"alias\":\"list\"}",
        "{\"id\":\"sp ace\",\"alias\":\"list\"}",
        "{\"id\":7,\"alias\":\"list\"}",
        "{\"id\":\"noalias\"}",
        "{\"id\":\"num\",\"alias\":3}",
        "[\"list\"]",
        "{\"id\":\"half\",",
    };
    for (const QByteArray &request : rows) {
        SCOPED_TRACE(request.toStdString());
        ask(request);
        EXPECT_EQ(QDir(vantle).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }

    // A request dated before the bridge started, moved into place whole.
    const int before = int(handled->count());
    ASSERT_TRUE(hostile.writeDated(QStringLiteral("old.tmp"), "{\"id\":\"old\",\"alias\":\"list\"}",
                                   QDateTime::currentDateTimeUtc().addSecs(-3600)));
    ASSERT_TRUE(
        QFile::rename(hostile.filePath(QStringLiteral("old.tmp")), hostile.filePath(QStringLiteral("ssh_req.json"))));
    ASSERT_TRUE(vantle::test::waitUntil([&] { return handled->count() > before; }));
    EXPECT_EQ(QDir(vantle).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

TEST_F(SSHAgentBridgeTest, a_request_waiting_before_the_run_starts_is_never_answered)
{
    QFile stale(QDir(vantle).filePath(QStringLiteral("ssh_req.json")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("{\"id\":\"early\",\"alias\":\"list\"}");
    stale.close();

    const std::function<void()> stop = SSHAgentBridge::startForRun(vantle, store);
    const bool gone = !QFile::exists(stale.fileName());
    stop();

    EXPECT_TRUE(gone);
    EXPECT_FALSE(QFile::exists(QDir(vantle).filePath(QStringLiteral("ssh_resp_early.json"))));
}

TEST_F(SSHAgentBridgeTest, an_answer_replaces_a_link_instead_of_writing_through_it)
{
    vantle::test::TempProject outside;
    outside.write(QStringLiteral("target.txt"), "keep");
    vantle::test::HostileProject hostile(vantle);
    ASSERT_TRUE(hostile.link(QStringLiteral("ssh_resp_lnk.json"), outside.filePath(QStringLiteral("target.txt"))));
    startBridge();

    const QJsonObject reply = ask(QStringLiteral("lnk"), QStringLiteral("list"));

    EXPECT_EQ(outside.read(QStringLiteral("target.txt")), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(QDir(vantle).filePath(QStringLiteral("ssh_resp_lnk.json"))).isSymLink());
    EXPECT_EQ(reply.value(QStringLiteral("ok")), QJsonValue(true));
}

TEST_F(SSHAgentBridgeTest, cancel_ends_the_loop)
{
    startBridge();
    QSignalSpy finished(bridge.get(), &SSHAgentBridge::finished);

    bridge->cancel();

    EXPECT_TRUE(vantle::test::waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(bridge->isRunning());
}

} // namespace
