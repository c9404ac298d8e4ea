/*
 * Drives a RemoteSettingsModel against a fake relay and fake laptops and checks what the remote
 * settings form shows, stores and sends. A test either types into the form through the setters or
 * seeds the defaults and the secret store directly, then runs one of the model's tasks to its end.
 * The outcome is compared in up to three places: the model's getters, the stored values, and the
 * requests the fakes received, which tell a local refusal from one made by a server. Defaults and
 * secrets are reached through global functions and not through the fixture, so TearDown has to
 * clear the session and the connection.
 */
#include "config/RelaySession.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteClient.h"
#include "remote/RemoteSettingsModel.h"
#include "remote/RemoteSync.h"
#include "secrets/SecretStore.h"
#include "support/FakeCompanion.h"
#include "support/FakeRelay.h"
#include "support/SettingsKeychain.h"
#include "support/SlowKeychainInUse.h"
#include "support/SlowSecretService.h"
#include "support/Wait.h"
#include "support/WindowGapProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

const QString kEmail = u"me@example.com"_qs;
const QString kPassword = u"password1"_qs;

// Reads the store behind the model's back, so a test sees what was really saved. A key that was
// removed comes back as an invalid QVariant, which is what the isValid() checks below rely on.
QVariant storedDefault(const char *key)
{
    return UserDefaults::standard().value(QString::fromLatin1(key));
}

// The mirror is declared last and so destroyed first, while the fakes still exist. Models are
// locals of the test bodies and are gone before TearDown runs.
class RemoteSettingsModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(companion.listen());
        ASSERT_TRUE(relay.listen());
        relay.addAccount(kEmail, kPassword);
    }
    // The session and the connection are dropped before the mirror stops. The wait for idle
    // matters because stop() may leave a pass finishing, and that pass must not outlive the
    // fixture.
    void TearDown() override
    {
        clearRelaySession();
        disconnectRemote();
        mirror.stop();
        EXPECT_TRUE(waitUntil([this] { return mirror.isIdle(); }));
    }

    // Fills the form without submitting it; the request goes out when the test calls relaySignIn.
    void typeSignIn(RemoteSettingsModel &model, const QString &password = kPassword) const
    {
        model.setRelayURL(relay.url().toString());
        model.setEmail(kEmail);
        model.setPassword(password);
    }

    FakeCompanion companion;
    // A second laptop lets a test tell which of two hosts received the ping.
    FakeCompanion second;
    FakeRelay relay;
    RemoteSync mirror;
};

TEST_F(RemoteSettingsModelTest, first_use_shows_not_connected_without_asking_anyone)
{
    RemoteSettingsModel model(mirror);
    QCoro::waitFor(model.refreshStatus());

    EXPECT_EQ(model.method(), RemoteMethod::relay);
    EXPECT_EQ(model.statusTitle(), u"Not connected"_qs);
    EXPECT_EQ(model.statusSymbol(), u"bolt.slash"_qs);
    EXPECT_EQ(model.statusColor(), RemoteSettingsModel::Tint::secondary);
    EXPECT_EQ(model.statusDetail(), std::nullopt);
    // The status is refreshed without a request to either fake, because there is neither a session
    // nor a tunnel to check.
    EXPECT_TRUE(relay.requests().isEmpty());
    EXPECT_TRUE(companion.requests().isEmpty());
}

TEST_F(RemoteSettingsModelTest, sign_in_with_a_single_laptop_chooses_it_and_pings_it)
{
    relay.addHost({u"H1"_qs, u"Laptop"_qs, u"~/code"_qs, &companion});
    RemoteSettingsModel model(mirror);
    typeSignIn(model);
    ASSERT_TRUE(model.canSubmitRelay());

    // waitFor runs an event loop until the task is done, so the result can be checked on the next
    // line without polling.
    QCoro::waitFor(model.relaySignIn(false));

    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.errorText(), std::nullopt);
    // A successful sign-in empties the password field, whereas a refused one keeps it for
    // correction.
    EXPECT_EQ(model.password(), QString());
    EXPECT_EQ(storedDefault(RelayKeys::Email).toString(), kEmail);
    EXPECT_EQ(storedDefault(RelayKeys::AccountId).toString(), FakeRelay::accountIdFor(kEmail));
    // With one host on the account there is nothing to pick, so its id and workspace are stored as
    // part of the sign-in.
    EXPECT_EQ(storedDefault(RelayKeys::HostId).toString(), u"H1"_qs);
    EXPECT_EQ(storedDefault(RelayKeys::RemoteWorkspace).toString(), u"~/code"_qs);
    EXPECT_EQ(model.statusTitle(), u"Connected via relay"_qs);
    EXPECT_EQ(model.statusColor(), RemoteSettingsModel::Tint::green);
    EXPECT_EQ(model.statusDetail(), FakeCompanion::hostName() + u" · Laptop · "_qs + kEmail);
    EXPECT_EQ(relay.paths().first(), "/auth/login");
}

TEST_F(RemoteSettingsModelTest, sign_in_with_several_laptops_lists_them_and_waits_for_a_choice)
{
    relay.addHost({u"H1"_qs, u"Laptop"_qs, u"~/a"_qs, &companion});
    relay.addHost({u"H2"_qs, u"Desk"_qs, u"~/b"_qs, &second});
    RemoteSettingsModel model(mirror);
    typeSignIn(model);

    QCoro::waitFor(model.relaySignIn(false));

    // This must be an ASSERT, since the at(1) calls below would be out of range on a shorter list.
    ASSERT_EQ(model.hosts().size(), 2);
    EXPECT_EQ(model.hosts().at(1).name, u"Desk"_qs);
    EXPECT_FALSE(hasRelayHost());
    EXPECT_EQ(model.statusTitle(), u"Signed in — pick a laptop"_qs);
    EXPECT_EQ(model.statusSymbol(), u"person.crop.circle.badge.checkmark"_qs);
    EXPECT_EQ(model.statusColor(), RemoteSettingsModel::Tint::orange);
    EXPECT_EQ(model.statusDetail(), kEmail);

    // selectHost is not awaited here, so the test polls for the status that the ping brings. The
    // detail starts with the host name the laptop itself reports, and therefore appears only after
    // its answer.
    model.selectHost(model.hosts().at(1));
    ASSERT_TRUE(
        waitUntil([&] { return model.statusDetail() == FakeCompanion::hostName() + u" · Desk · "_qs + kEmail; }));
    // One operation on the chosen laptop and none on the other shows that the ping went through
    // the relay to the right host.
    EXPECT_EQ(second.operations().size(), 1);
    EXPECT_TRUE(companion.operations().isEmpty());

    model.relaySignOut();
    EXPECT_FALSE(isRelaySignedIn());
    EXPECT_TRUE(model.hosts().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return model.statusTitle() == u"Not connected"_qs; }));
}

// Refresh hosts reads the relay token from a keychain that takes two seconds
// for every answer without holding the window, and lists what the relay has.
TEST_F(RemoteSettingsModelTest, a_slow_keychain_never_holds_the_window_at_refresh_hosts)
{
    relay.addHost({u"H1"_qs, u"Laptop"_qs, u"~/a"_qs, &companion});
    relay.addHost({u"H2"_qs, u"Desk"_qs, u"~/b"_qs, &second});
    RemoteSettingsModel model(mirror);
    typeSignIn(model);
    QCoro::waitFor(model.relaySignIn(false));
    ASSERT_EQ(model.hosts().size(), 2);
    // The token is fetched before the slow keychain comes into use and is written again once it
    // is, so that the refresh finds it there.
    const std::optional<QString> token = readSecret(QString::fromLatin1(RelayKeys::Token));
    ASSERT_TRUE(token.has_value());

    SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    const SlowKeychainInUse inUse(slow);
    // A plain pointer into what inUse holds, valid only as long as inUse lives.
    SettingsKeychain *keychain = inUse.notes.get();
    ASSERT_TRUE(writeSecret(*token, QString::fromLatin1(RelayKeys::Token)));
    // This host is added after the sign-in, so a list of three can only come from a new answer of
    // the relay and not from the two hosts already held.
    relay.addHost({u"H3"_qs, u"Spare"_qs, u"~/c"_qs, &second});
    // Forgets the reads made during the setup, so that the check below sees those of the refresh
    // alone.
    keychain->clearReads();

    // The probe starts after the setup, whose own slow write would otherwise count as a gap.
    WindowGapProbe probe;
    model.refreshHosts();
    // The limit of 30 seconds leaves room for several keychain answers of two seconds each.
    ASSERT_TRUE(waitUntil([&] { return model.hosts().size() == 3; }, 30000));

    EXPECT_LT(probe.longestMs(), slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_EQ(model.hosts().at(2).name, u"Spare"_qs);
    // Deleted while the slow keychain is still in use, because the token was written there; the
    // locals that put it in use end with this body.
    deleteSecret(QString::fromLatin1(RelayKeys::Token));
}

// The wrong password is long enough for the form, so the refusal comes from the relay, and its
// status and message reach the user as one line.
TEST_F(RemoteSettingsModelTest, a_refused_sign_in_keeps_the_password_and_stores_nothing)
{
    RemoteSettingsModel model(mirror);
    typeSignIn(model, u"wrong-password"_qs);

    QCoro::waitFor(model.relaySignIn(false));

    EXPECT_EQ(model.errorText(), u"relay 401: invalid credentials"_qs);
    EXPECT_EQ(model.password(), u"wrong-password"_qs);
    EXPECT_FALSE(isRelaySignedIn());
    EXPECT_FALSE(model.busy());
}

TEST_F(RemoteSettingsModelTest, status_states_carry_the_ping_detail_or_unreachable)
{
    // A tunnel answering with a host name: that name in front of the URL.
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url().toString());
    writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken));
    RemoteSettingsModel model(mirror);
    // The model picks its method from what is stored when it is built: a tunnel address without a
    // relay session gives direct, while an empty store gives relay, as the first test shows.
    EXPECT_EQ(model.method(), RemoteMethod::direct);
    QCoro::waitFor(model.refreshStatus());
    EXPECT_EQ(model.statusTitle(), u"Connected (tunnel)"_qs);
    EXPECT_EQ(model.statusDetail(), FakeCompanion::hostName() + u" · "_qs + companion.url().toString());

    // A relay laptop with neither name nor e-mail stored, whose relay does not answer the laptop.
    saveRelaySession(relay.url().toString(), QString(), FakeRelay::tokenFor(kEmail));
    // Removes the key altogether, so that no e-mail is stored whatever the call above wrote for
    // its empty argument.
    UserDefaults::standard().remove(QString::fromLatin1(RelayKeys::Email));
    // The id is set directly and not through selectRelayHost, so no laptop name is stored with it.
    // No host called "gone" was added to the relay, which makes the ping fail.
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::HostId), u"gone"_qs);
    QCoro::waitFor(model.refreshStatus());
    EXPECT_EQ(model.statusTitle(), u"Connected via relay — unreachable"_qs);
    EXPECT_EQ(model.statusColor(), RemoteSettingsModel::Tint::red);
    // "host" stands in for the missing name, and nothing follows the separator because there is no
    // e-mail either.
    EXPECT_EQ(model.statusDetail(), u"host · "_qs);
    // A failed ping during a refresh shows in the status alone; the error text belongs to actions
    // the user submitted.
    EXPECT_EQ(model.errorText(), std::nullopt);
}

TEST_F(RemoteSettingsModelTest, a_failed_tunnel_forgets_the_tunnel_and_the_relay_laptop)
{
    saveRelaySession(relay.url().toString(), kEmail, FakeRelay::tokenFor(kEmail));
    // Chooses a laptop the relay does not know, while the one it does know, H1, stays unchosen
    // throughout.
    selectRelayHost(u"gone"_qs, u"Old"_qs, u"~/x"_qs);
    relay.addHost({u"H1"_qs, u"Laptop"_qs, u"~/code"_qs, &companion});
    RemoteSettingsModel model(mirror);
    model.setDirectURL(companion.url().toString());
    model.setDirectToken(u"  wrong-token "_qs);
    ASSERT_TRUE(model.canConnectDirect());

    // The chosen relay laptop takes the check, and it does not answer.
    QCoro::waitFor(model.connectDirect());

    // The 404 is the relay's answer for an offline host. The companion would have answered the
    // wrong token with 401, so this message shows which way the check went.
    EXPECT_EQ(model.errorText(), u"Could not reach the remote: remote error 404: host offline"_qs);
    for (const char *key : {RelayKeys::RemoteUrl, RelayKeys::RemoteWorkspace, RelayKeys::HostId, RelayKeys::HostName})
        EXPECT_FALSE(storedDefault(key).isValid()) << key;
    EXPECT_FALSE(readSecret(QString::fromLatin1(RelayKeys::RemoteToken)));
    // The failure drops the connection but not the sign-in, so the status falls back to picking a
    // laptop.
    EXPECT_TRUE(isRelaySignedIn());
    EXPECT_EQ(model.statusTitle(), u"Signed in — pick a laptop"_qs);

    // Without the relay laptop, the tunnel itself refuses the wrong token.
    QCoro::waitFor(model.connectDirect());
    // The form was not filled in again: the address and token typed before the first failure are
    // still in the model.
    EXPECT_EQ(model.errorText(), u"Could not reach the remote: remote error 401: unauthorized"_qs);

    model.setDirectToken(FakeCompanion::token());
    QCoro::waitFor(model.connectDirect());
    EXPECT_EQ(model.errorText(), std::nullopt);
    // As with the password, the token leaves the form once it has been accepted. The workspace
    // below was not typed either; it is the one the companion reports.
    EXPECT_EQ(model.directToken(), QString());
    EXPECT_EQ(storedDefault(RelayKeys::RemoteWorkspace).toString(), companion.workspace());
    EXPECT_EQ(model.statusTitle(), u"Connected (tunnel)"_qs);
}

// These addresses are refused before anything is stored or sent. The typed token differs from the
// stored one, so an early overwrite would show up in the secret store.
TEST_F(RemoteSettingsModelTest, a_refused_tunnel_keeps_the_stored_connection_and_says_why)
{
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url().toString());
    ASSERT_TRUE(writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken)));
    RemoteSettingsModel model(mirror);
    const struct
    {
        const char *url;
        QString error;
    } refused[] = {
        {"http://tunnel.example.com", QString::fromLatin1(RefusedTokenAddress)},
        {"not a url", QString::fromLatin1(RemoteSettingsModel::InvalidUrl)},
    };
    for (const auto &row : refused) {
        model.setDirectURL(QString::fromLatin1(row.url));
        model.setDirectToken(u"other-token"_qs);
        QCoro::waitFor(model.connectDirect());
        EXPECT_EQ(model.errorText(), row.error) << row.url;
        EXPECT_FALSE(model.busy()) << row.url;
        EXPECT_EQ(storedDefault(RelayKeys::RemoteUrl).toString(), companion.url().toString()) << row.url;
        EXPECT_EQ(readSecret(QString::fromLatin1(RelayKeys::RemoteToken)), FakeCompanion::token()) << row.url;
    }
    EXPECT_TRUE(companion.requests().isEmpty());
}

// Checks the two submit conditions without a server, as canSubmitRelay and canConnectDirect judge
// the typed text alone.
TEST_F(RemoteSettingsModelTest, form_checks_count_characters_and_refuse_plain_http_elsewhere)
{
    // The password limit is 8 characters as a reader sees them. Six é, a thumb with a skin tone
    // and an x make 6 + 1 + 1 = 8 and pass; with five é the sum is 7 and fails, although the thumb
    // is two code points and counting those would reach 8. The scheme is matched in lower case,
    // and plain http passes for a loopback address only.
    struct Case
    {
        const char *url;
        QString email;
        QString password;
        bool ok;
    } relayCases[] = {
        {"https://relay.example", kEmail, u"1234567"_qs, false},
        {"https://relay.example", kEmail, u"12345678"_qs, true},
        {"https://relay.example", kEmail, u"éééééé👍🏽x"_qs, true}, // 8 user-perceived characters
        {"https://relay.example", kEmail, u"ééééé👍🏽x"_qs, false},
        {"HTTPS://relay.example", kEmail, u"12345678"_qs, false},
        {"http://relay.example", kEmail, u"12345678"_qs, false},
        {"http://127.0.0.1:8080", kEmail, u"12345678"_qs, true},
        {"https://relay.example", u"me.example.com"_qs, u"12345678"_qs, false},
    };
    // A new model for each row keeps one row's input from carrying over into the next.
    for (const Case &c : relayCases) {
        RemoteSettingsModel model(mirror);
        model.setRelayURL(QString::fromLatin1(c.url));
        model.setEmail(c.email);
        model.setPassword(c.password);
        EXPECT_EQ(model.canSubmitRelay(), c.ok) << c.url << " " << c.password.toStdString();
    }
    // A token of blanks counts as empty, so it is refused even with a good address.
    struct Direct
    {
        const char *url;
        QString token;
        bool ok;
    } directCases[] = {
        {"https://tunnel.example", u"tok"_qs, true},
        {"https://tunnel.example", u" \t "_qs, false},
        {"http://tunnel.example", u"tok"_qs, false},
        {"http://localhost:8765", u"tok"_qs, true},
        {"not a url", u"tok"_qs, false},
    };
    for (const Direct &c : directCases) {
        RemoteSettingsModel model(mirror);
        model.setDirectURL(QString::fromLatin1(c.url));
        model.setDirectToken(c.token);
        EXPECT_EQ(model.canConnectDirect(), c.ok) << c.url;
    }
}

TEST_F(RemoteSettingsModelTest, a_vanished_simulator_is_unpinned_and_switches_store_at_once)
{
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url().toString());
    writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken));
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::SimulatorDevice), u"iPhone 12"_qs);
    // The simulator list is nested as runtime, then an array of devices with a name and an
    // availability flag. It travels as text in the command's stdout, so the model has to parse it
    // a second time.
    const QJsonObject devices{
        {u"devices"_qs, QJsonObject{{u"iOS-18"_qs, QJsonArray{QJsonObject{{u"name"_qs, u"iPhone 16"_qs},
                                                                          {u"isAvailable"_qs, true}}}}}}};
    // The answer is tied to this exact command text, hence the shared constant.
    companion.setExecAnswer(QString::fromLatin1(RemoteClient::SimulatorListCommand),
                            {{u"stdout"_qs, QString::fromUtf8(QJsonDocument(devices).toJson())}});
    RemoteSettingsModel model(mirror);
    EXPECT_EQ(model.selectedSimulatorDevice(), u"iPhone 12"_qs);

    QCoro::waitFor(model.refreshSimulators());

    EXPECT_EQ(model.simulatorDevices(), QStringList{u"iPhone 16"_qs});
    // "iPhone 12" is not in the new list, so the choice is cleared in the model and in the store;
    // clearing one alone would bring it back at the next load.
    EXPECT_EQ(model.selectedSimulatorDevice(), std::nullopt);
    EXPECT_FALSE(storedDefault(RelayKeys::SimulatorDevice).isValid());

    // Watching with a usable laptop starts the mirror; the mode is written even when unchanged.
    model.setWatchEnabled(true);
    EXPECT_TRUE(mirror.running());
    model.reloadFromDefaults();
    EXPECT_EQ(storedDefault(RelayKeys::RemoteAgentMode).toString(), u"true"_qs);
    // Without a laptop, turning the watch on stores the wish but leaves the mirror stopped, which
    // is why the last two checks differ.
    disconnectRemote();
    model.setWatchEnabled(true);
    EXPECT_FALSE(mirror.running());
    EXPECT_TRUE(isRemoteWatchOn());
}

} // namespace
} // namespace vantle::test
