#include "DispatcherTestSupport.h"

#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "config/RemoteSetup.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteConnectionSeams.h"
#include "remote/RemoteSync.h"
#include "runtime/AgentConfiguration.h"
#include "runtime/AgentRunner.h"
#include "secrets/SecretStore.h"
#include "support/FakeCompanion.h"
#include "support/FakeRelay.h"
#include "support/RelayReply.h"

#include <QFile>
#include <QJsonArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

namespace vantle::test {
namespace {

const QString kEmail = u"me@example.com"_qs;
const QString kPassword = u"password1"_qs;

QString stored(const char *key)
{
    return UserDefaults::standard().value(QString::fromLatin1(key)).toString();
}

bool isStored(const char *key)
{
    return UserDefaults::standard().contains(QString::fromLatin1(key));
}

QString decodedArgument(const QJsonValue &value)
{
    return QString::fromUtf8(QByteArray::fromBase64(value.toString().toLatin1()));
}

// The console's `remote` command against a fake relay and a fake companion on
// loopback, through the real laptop client, in a dispatcher whose agent runs
// on the fake runtime with the laptop connection in its configuration.
class RemoteCommandTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        setActiveAccountScope(windowSettings.scope, u"acct-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QCoreApplication::processEvents();
        DispatcherTest::SetUp();
        windowSettings.settings.selectProvider(Provider::claude);
        windowSettings.settings.setModel(u"claude-sonnet-4-6"_qs);
        windowSettings.settings.setAPIKey(u"sk-ant-AAAA"_qs, Provider::claude);
        runtime.setAnswer(u"agent_ios.send"_qs, u"done"_qs);
        ASSERT_TRUE(companion.listen());
        ASSERT_TRUE(relay.listen());
        relay.addAccount(kEmail, kPassword);
        parts.remote = remoteCommandSeams(mirror);
        parts.remote.startMirror = [this] { ++mirrorStarts; };
        parts.remote.stopMirror = [this] { ++mirrorStops; };
        parts.remote.mirrorRunning = [] { return false; };
        parts.agent = std::make_unique<AgentRunner>();
    }
    void TearDown() override
    {
        DispatcherTest::TearDown();
        clearRelaySession();
        disconnectRemote();
        UserDefaults::standard().remove(QString::fromLatin1(RelayKeys::RemoteAgentMode));
        UserDefaults::standard().remove(QString::fromLatin1(RelayKeys::RemoteWatch));
        deleteSecret(scopedSecretName(u"claude"_qs));
    }
    ConsoleSnapshot snapshot() override
    {
        AgentConfigSources sources;
        sources.remote = &RemoteSetup::stored;
        ConsoleSnapshot snapshot;
        snapshot.settings = AgentConfiguration::snapshot(windowSettings.settings, sources);
        snapshot.inputs = AgentConfiguration::gatherInputs(sources);
        return snapshot;
    }

    QString loginLine(const QString &password = kPassword) const
    {
        return u"remote login "_qs + relay.url().toString() + u' ' + kEmail + u' ' + password;
    }
    QString connectLine(const QString &token = FakeCompanion::token()) const
    {
        return u"remote connect "_qs + companion.url().toString() + u' ' + token;
    }
    void addLaptops(int count)
    {
        relay.addHost({u"H1"_qs, u"Laptop"_qs, u"~/code"_qs, &companion});
        if (count > 1)
            relay.addHost({u"H2"_qs, u"Desk"_qs, u"~/desk"_qs, &second});
    }
    // The remote URL, token and host id the runtime was configured with last.
    QStringList configuredRemote() const
    {
        const auto calls = runtime.calls(u"agent_ios"_qs, u"configure"_qs);
        if (calls.isEmpty())
            return {};
        const QJsonArray args = calls.last().value(u"args"_qs).toArray();
        return {decodedArgument(args.at(6)), decodedArgument(args.at(7)), decodedArgument(args.at(8))};
    }

    FakeCompanion companion;
    RemoteSync mirror;
    FakeCompanion second;
    FakeRelay relay;
    int mirrorStarts = 0;
    int mirrorStops = 0;
};

TEST_F(RemoteCommandTest, sub_command_words_route_exactly)
{
    const ConsoleReply bare = run(u"remote"_qs);
    EXPECT_EQ(cardHeader(bare), u"$ remote"_qs);
    EXPECT_EQ(cardOutput(bare), u"Not connected.\n  Relay:   remote login <relay-url> <email> <password>\n"
                                u"  Tunnel:  remote connect <https-url> <token>"_qs);
    EXPECT_EQ(runPlain(u"remote Status"_qs), RemoteCommand::helpText());
    EXPECT_TRUE(RemoteCommand::helpText().endsWith(u"--email <email> \\\n          --workspace ~/code/myproject"_qs));
    EXPECT_EQ(runPlain(u"remote run ls"_qs), u"Not connected. Use:  remote connect <https-url> <token>"_qs);
}

TEST_F(RemoteCommandTest, login_answers_by_the_number_of_laptops)
{
    const QString url = relay.url().toString();
    EXPECT_TRUE(runPlain(u"remote login "_qs + url + u' ' + kEmail).startsWith(u"Usage: remote login <relay-url>"_qs));
    for (const QString &bad : {u"not a url"_qs, u"http://relay.example.com"_qs})
        EXPECT_EQ(runPlain(u"remote login "_qs + bad + u' ' + kEmail + u" password1"_qs), u"Invalid relay URL."_qs);
    EXPECT_TRUE(relay.requests().isEmpty());

    EXPECT_EQ(runPlain(loginLine()), u"✓ Signed in as "_qs + kEmail
                                         + u".\n\nNo hosts online yet. On your laptop run:\n"_qs
                                         + u"  python3 remote_agent.py --relay "_qs + url + u" --email "_qs + kEmail
                                         + u"\n\nThen:  remote hosts   (to list)  ·  remote use <n>"_qs);
    EXPECT_EQ(stored(RelayKeys::AccountId), FakeRelay::accountIdFor(kEmail));

    addLaptops(1);
    const ConsoleReply one = run(loginLine());
    EXPECT_EQ(cardHeader(one), u"$ remote login"_qs);
    EXPECT_EQ(cardOutput(one), u"✓ Signed in as "_qs + kEmail + u".\n✓ Connected to Laptop\n  workspace: ~/code\n\n"_qs
                                   + u"Sync your project:  remote sync\nRun commands:  remote run <cmd>"_qs);
    EXPECT_EQ(stored(RelayKeys::HostId), u"H1"_qs);

    relay.clearHosts();
    addLaptops(2);
    EXPECT_EQ(runPlain(loginLine()), u"✓ Signed in as "_qs + kEmail + u".\n\nOnline hosts:\n  1) Laptop   ~/code\n"_qs
                                         + u"  2) Desk   ~/desk\n\nPick one:  remote use <n>"_qs);
}

TEST_F(RemoteCommandTest, only_an_unknown_account_is_registered)
{
    // A wrong password is reported; no second account is made.
    EXPECT_EQ(runPlain(u"remote login "_qs + relay.url().toString() + u" "_qs + kEmail + u" wrong-password"_qs),
              u"✗ Sign-in failed: relay 401: invalid credentials"_qs);
    EXPECT_EQ(relay.paths(), (QList<QByteArray>{"/auth/login"}));
    EXPECT_FALSE(isRelaySignedIn());

    // Nobody answering is a failure, not a reason to register.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    const QString nobody = u"http://127.0.0.1:%1"_qs.arg(gone.serverPort());
    gone.close();
    EXPECT_TRUE(runPlain(u"remote login "_qs + nobody + u" other@example.com long-password"_qs)
                    .startsWith(u"✗ Sign-in failed: "_qs));
    EXPECT_FALSE(isRelaySignedIn());
}

TEST_F(RemoteCommandTest, a_refused_login_falls_back_to_registration_and_reports_its_error)
{
    const QString url = relay.url().toString();
    EXPECT_EQ(runPlain(u"remote login "_qs + url + u" new@example.com short"_qs),
              u"✗ Sign-in failed: relay 400: password too short"_qs);
    EXPECT_EQ(relay.paths(), (QList<QByteArray>{"/auth/login", "/auth/register"}));
    EXPECT_FALSE(isRelaySignedIn());

    // A password of several words is sent joined by single blanks.
    EXPECT_TRUE(runPlain(u"remote signin "_qs + url + u" new@example.com two  words here"_qs)
                    .startsWith(u"✓ Signed in as new@example.com."_qs));
    EXPECT_TRUE(relay.hasAccount(u"new@example.com"_qs));
    EXPECT_EQ(relay.paths().at(relay.paths().size() - 2), "/auth/register");
    EXPECT_EQ(QJsonDocument::fromJson(relay.requests().at(relay.requests().size() - 2).body)
                  .object()
                  .value(u"password")
                  .toString(),
              u"two words here"_qs);
}

TEST_F(RemoteCommandTest, hosts_and_use_pick_from_this_consoles_listing)
{
    const QString usage = u"Usage: remote use <n>   (run `remote hosts` first)"_qs;
    EXPECT_EQ(runPlain(u"remote hosts"_qs), u"Not signed in. Use:  remote login <relay-url> <email> <password>"_qs);
    saveRelaySession(relay.url().toString(), kEmail, FakeRelay::tokenFor(kEmail));
    selectRelayHost(u"H1"_qs, u"Laptop"_qs, u"~/code"_qs);
    EXPECT_EQ(runPlain(u"remote use 1"_qs), usage) << "a fresh console has listed nothing";

    EXPECT_EQ(runPlain(u"remote hosts"_qs), u"No hosts online. Start the companion on your laptop:\n"_qs
                                                + u"  python3 remote_agent.py --relay "_qs + relay.url().toString()
                                                + u" --email "_qs + kEmail);
    addLaptops(2);
    EXPECT_EQ(runPlain(u"remote hosts"_qs),
              u"Online hosts:\n  1) Laptop   ~/code\n  2) Desk   ~/desk\n\nSelect:  remote use <n>"_qs);
    for (const QString &word : {u"0"_qs, u"3"_qs, u"x"_qs, QString()})
        EXPECT_EQ(runPlain((u"remote use "_qs + word).trimmed()), usage) << word.toStdString();
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteWatch), true);
    const ConsoleReply used = run(u"remote use +2"_qs);
    EXPECT_EQ(cardHeader(used), u"$ remote use"_qs);
    EXPECT_EQ(cardOutput(used), u"✓ Connected to Desk\n  workspace: ~/desk\n\nSync your project:  remote sync\n"_qs
                                    + u"Run commands:  remote run <cmd>"_qs);
    EXPECT_EQ(stored(RelayKeys::HostId), u"H2"_qs);
    EXPECT_EQ(mirrorStarts, 1);
}

TEST_F(RemoteCommandTest, connect_checks_the_tunnel_and_forgets_it_when_unreachable)
{
    EXPECT_TRUE(
        runPlain(u"remote connect https://t.example"_qs).startsWith(u"Usage: remote connect <https-url> <token>"_qs));
    // A refused connection stores nothing, and one to a host the token may
    // not travel to says why.
    const struct
    {
        QString url;
        QString text;
    } refused[] = {
        {u"not-a-url"_qs, u"Invalid URL."_qs},
        {u"http://tunnel.example.com"_qs,
         u"✗ Refused: a token goes only over https or to this computer. Nothing was changed."_qs},
        {u"ftp://127.0.0.1/"_qs, u"✗ Refused: a token goes only over https or to this computer. Nothing was changed."_qs},
    };
    for (const auto &row : refused) {
        EXPECT_EQ(runPlain(u"remote connect "_qs + row.url + u" tok"_qs), row.text) << row.url.toStdString();
        EXPECT_FALSE(isStored(RelayKeys::RemoteUrl)) << row.url.toStdString();
        EXPECT_FALSE(readSecret(QString::fromLatin1(RelayKeys::RemoteToken))) << row.url.toStdString();
    }
    EXPECT_TRUE(companion.requests().isEmpty());

    const QString unreachable = runPlain(connectLine(u"wrong"_qs));
    EXPECT_EQ(unreachable, u"✗ Could not reach the remote: remote error 401: unauthorized\n"_qs
                               + u"Check the URL/token and that the tunnel is up."_qs);
    EXPECT_FALSE(isStored(RelayKeys::RemoteUrl));
    EXPECT_FALSE(readSecret(QString::fromLatin1(RelayKeys::RemoteToken)));

    const QString url = companion.url().toString();
    EXPECT_EQ(runPlain(connectLine()),
              u"✓ Connected to "_qs + FakeCompanion::hostName() + u"\n  workspace: "_qs + companion.workspace()
                  + u"\n  "_qs + url + u"\n\nMirror your project now:  remote sync\n"_qs
                  + u"Auto-sync on changes:  remote watch on\n"_qs + u"Run commands with:  remote run <cmd>"_qs);
    EXPECT_EQ(stored(RelayKeys::RemoteWorkspace), companion.workspace());

    // A laptop that names no workspace.
    LocalHttpServer bare;
    ASSERT_TRUE(bare.listen());
    bare.setReply(relayReply(200, R"({"host": "h"})"));
    EXPECT_TRUE(runPlain(u"remote connect "_qs + bare.url().toString() + u" t"_qs)
                    .startsWith(u"✓ Connected to h\n  workspace: ?\n"_qs));
    EXPECT_EQ(stored(RelayKeys::RemoteWorkspace), u"?"_qs);
}

TEST_F(RemoteCommandTest, a_refused_connect_keeps_the_connection_stored_before_and_says_why)
{
    ASSERT_TRUE(runPlain(connectLine()).startsWith(u"✓ Connected to "_qs));
    const QString url = companion.url().toString();
    const qsizetype asked = companion.requests().size();
    const struct
    {
        QString url;
        QString text;
    } refused[] = {
        {u"http://tunnel.example.com:8765"_qs,
         u"✗ Refused: a token goes only over https or to this computer. Nothing was changed."_qs},
        {u"not-a-url"_qs, u"Invalid URL."_qs},
    };
    for (const auto &row : refused) {
        EXPECT_EQ(runPlain(u"remote connect "_qs + row.url + u" other-token"_qs), row.text) << row.url.toStdString();
        EXPECT_EQ(stored(RelayKeys::RemoteUrl), url) << row.url.toStdString();
        EXPECT_EQ(readSecret(QString::fromLatin1(RelayKeys::RemoteToken)), FakeCompanion::token())
            << row.url.toStdString();
    }
    EXPECT_EQ(companion.requests().size(), asked);
    // The kept connection still answers.
    EXPECT_TRUE(runPlain(u"remote status"_qs).startsWith(u"✓ Online — "_qs + FakeCompanion::hostName()));
}

TEST_F(RemoteCommandTest, connect_with_a_relay_laptop_chosen_checks_that_laptop)
{
    addLaptops(1);
    saveRelaySession(relay.url().toString(), kEmail, FakeRelay::tokenFor(kEmail));
    selectRelayHost(u"H1"_qs, u"Laptop"_qs, u"~/code"_qs);

    const QString text = runPlain(u"remote connect not-a-url tok"_qs);

    EXPECT_TRUE(text.startsWith(u"✓ Connected to "_qs + FakeCompanion::hostName())) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\n  not-a-url\n"_qs));
    EXPECT_EQ(relay.paths().last(), "/cmd");
    EXPECT_TRUE(companion.requests().isEmpty()) << "the tunnel itself was not asked";
}

TEST_F(RemoteCommandTest, status_has_three_forms_and_the_next_request_configures_the_laptop)
{
    const QString modeLine = u"Agent remote mode: ON   ·   Auto-sync: OFF"_qs;
    saveRelaySession(relay.url().toString(), kEmail, FakeRelay::tokenFor(kEmail));
    EXPECT_EQ(runPlain(u"remote status"_qs), u"Signed in as "_qs + kEmail + u" (relay) but no host selected.\n"_qs
                                                 + u"  relay: "_qs + relay.url().toString()
                                                 + u"\n  Run:  remote hosts   then   remote use <n>\n  "_qs + modeLine);

    addLaptops(1);
    run(loginLine());
    EXPECT_EQ(runPlain(u"remote status"_qs), u"✓ Online — "_qs + FakeCompanion::hostName() + u"\n  workspace: "_qs
                                                 + companion.workspace() + u"\n  via relay ("_qs
                                                 + relay.url().toString() + u") as Laptop\n  "_qs + modeLine);
    run(u"agent hello"_qs);
    EXPECT_EQ(configuredRemote(), (QStringList{relay.url().toString(), FakeRelay::tokenFor(kEmail), u"H1"_qs}));

    relay.clearHosts();
    EXPECT_EQ(runPlain(u"remote"_qs), u"Configured but unreachable: remote error 404: host offline\n  via relay ("_qs
                                          + relay.url().toString() + u") as Laptop\n  "_qs + modeLine);

    // Signed out, a tunnel takes over and the next request is configured for it.
    run(u"remote signout"_qs);
    run(connectLine());
    run(u"agent hello again"_qs);
    EXPECT_EQ(configuredRemote(), (QStringList{companion.url().toString(), FakeCompanion::token(), QString()}));
}

TEST_F(RemoteCommandTest, mode_signout_and_off_change_only_their_own_part)
{
    const QString offText = u"Agent remote mode: OFF\nThe agent works on-device only; `remote run`/`remote sync` still "
                            u"work manually.\nToggle with:  remote mode on | off"_qs;
    const QString onText = u"Agent remote mode: ON\nAgent edits save locally AND mirror to the laptop; `run` executes "
                           u"there.\nToggle with:  remote mode on | off"_qs;
    EXPECT_EQ(runPlain(u"remote mode off"_qs), offText);
    EXPECT_EQ(runPlain(u"remote mode maybe"_qs), offText);
    EXPECT_EQ(runPlain(u"remote mode ON"_qs), onText);
    EXPECT_EQ(runPlain(u"remote mode"_qs), onText);

    run(connectLine());
    saveRelaySession(relay.url().toString(), kEmail, FakeRelay::tokenFor(kEmail));
    EXPECT_EQ(runPlain(u"remote signout"_qs), u"Signed out of the relay. The agent will work on-device again."_qs);
    EXPECT_FALSE(isRelaySignedIn());
    EXPECT_EQ(currentRemoteMethod(), RemoteMethod::direct) << "signout keeps the tunnel";

    saveRelaySession(relay.url().toString(), kEmail, FakeRelay::tokenFor(kEmail));
    EXPECT_EQ(runPlain(u"remote off"_qs), u"Disconnected. The agent will work on-device again."_qs);
    EXPECT_EQ(currentRemoteMethod(), std::nullopt);
    EXPECT_TRUE(isRelaySignedIn()) << "off keeps the relay sign-in";
    EXPECT_EQ(mirrorStops, 2);
}

TEST_F(RemoteCommandTest, setup_saves_the_companion_script_and_offers_it)
{
    QTemporaryDir resources;
    parts.remote.scriptFolder = resources.path();
    const ConsoleReply missing = run(u"remote setup"_qs);
    EXPECT_EQ(cardOutput(missing), u"Couldn't find the bundled remote_agent.py."_qs);
    EXPECT_EQ(missing.parts.size(), 1);

    QFile script(resources.path() + u"/remote_agent.py"_qs);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("print('companion')\n");
    script.close();
    const ConsoleReply saved = run(u"remote install"_qs);

    EXPECT_EQ(cardHeader(saved), u"$ remote setup"_qs);
    EXPECT_EQ(cardOutput(saved), RemoteCommand::setupText());
    ASSERT_EQ(saved.parts.size(), 2);
    const QString target = project.path() + u"/remote_agent.py"_qs;
    EXPECT_EQ(saved.parts.at(1), ReplyPart::share(target));
    QFile copied(target);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "print('companion')\n");
}

} // namespace
} // namespace vantle::test
