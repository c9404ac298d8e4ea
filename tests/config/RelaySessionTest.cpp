#include "config/RelaySession.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"

#include <gtest/gtest.h>

namespace {

QString base64Url(const QByteArray &json)
{
    return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void setDefault(const char *key, const QVariant &value)
{
    UserDefaults::standard().setValue(QString::fromLatin1(key), value);
}

class RelaySessionTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        clearRelaySession();
        disconnectRemote();
    }
};

} // namespace

TEST(RelayAccountIDTest, reads_the_aid_of_the_first_piece_or_nothing)
{
    // "?>" encodes to "Pz4", whose base64url form needs "-"/"_" and padding.
    const QString withUrlAlphabet = base64Url(R"({"aid":"acct-1","x":"??>>"})");
    struct Case
    {
        QString token;
        std::optional<QString> id;
    } cases[] = {
        {base64Url(R"({"aid":"A1B2"})") + QStringLiteral(".sig.more"), QStringLiteral("A1B2")},
        {base64Url(R"({"aid":"whole"})"), QStringLiteral("whole")}, // no "." at all
        {QStringLiteral("..") + base64Url(R"({"aid":"after-empty"})") + QStringLiteral(".x"),
         QStringLiteral("after-empty")},
        {withUrlAlphabet + QStringLiteral(".s"), QStringLiteral("acct-1")},
        {base64Url(R"({"sub":"only-sub"})") + QStringLiteral(".s"), std::nullopt},
        {base64Url(R"({"aid":""})") + QStringLiteral(".s"), std::nullopt},
        {base64Url(R"({"aid":42})") + QStringLiteral(".s"), std::nullopt},
        {base64Url(R"(["aid"])") + QStringLiteral(".s"), std::nullopt},
        {QStringLiteral("not*base64.s"), std::nullopt},
        {QStringLiteral("é") + base64Url(R"({"aid":"x"})"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("..."), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(relayAccountID(c.token), c.id) << c.token.toStdString();
    EXPECT_TRUE(withUrlAlphabet.contains(QLatin1Char('-')) || withUrlAlphabet.contains(QLatin1Char('_')));
}

TEST_F(RelaySessionTest, connection_states_follow_the_stored_values)
{
    const QString token = base64Url(R"({"aid":"ACC"})") + QStringLiteral(".sig");
    EXPECT_FALSE(isRelaySignedIn());
    EXPECT_EQ(currentRemoteMethod(), std::nullopt);
    EXPECT_EQ(remoteModeHint(), std::nullopt);

    // An empty relay address with a token is not a session.
    saveRelaySession(QString(), QStringLiteral("a@b.c"), token);
    EXPECT_FALSE(isRelaySignedIn());

    saveRelaySession(QStringLiteral("https://relay.example"), QStringLiteral("a@b.c"), token);
    EXPECT_TRUE(isRelaySignedIn());
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("relay.accountId")).toString(), QStringLiteral("ACC"));
    setDefault("remote.agentMode", false);
    // Signed in without a laptop comes before "remote mode off".
    EXPECT_TRUE(remoteModeHint()->startsWith(QStringLiteral("You're signed in to the relay but no laptop")));

    setDefault("remote.url", QStringLiteral("https://tunnel.example"));
    writeSecret(QStringLiteral("tunnel-token"), QStringLiteral("remote.token"));
    selectRelayHost(QStringLiteral("H1"), QStringLiteral("Laptop"), std::nullopt);
    EXPECT_EQ(currentRemoteMethod(), RemoteMethod::relay);
    EXPECT_TRUE(remoteModeHint()->startsWith(QStringLiteral("A laptop is connected but agent remote mode is OFF")));
    setDefault("remote.agentMode", QStringLiteral("garbage")); // anything but a Boolean means on
    EXPECT_TRUE(isAgentRemoteModeOn());
    EXPECT_EQ(remoteModeHint(), std::nullopt);

    // A later token without an id keeps the earlier account id.
    saveRelaySession(QStringLiteral("https://relay.example"), QStringLiteral("a@b.c"), QStringLiteral("opaque"));
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("relay.accountId")).toString(), QStringLiteral("ACC"));

    clearRelaySession();
    EXPECT_FALSE(isRelaySignedIn());
    EXPECT_EQ(currentRemoteMethod(), RemoteMethod::direct);
    EXPECT_TRUE(isRemoteAvailable());

    disconnectRemote();
    EXPECT_EQ(currentRemoteMethod(), std::nullopt);
    EXPECT_FALSE(readSecret(QStringLiteral("remote.token")).has_value());
}

TEST_F(RelaySessionTest, hint_without_a_session_depends_on_the_tunnel_address)
{
    setDefault("remote.url", QStringLiteral("https://tunnel.example"));
    EXPECT_TRUE(remoteModeHint()->startsWith(QStringLiteral("Your laptop isn't connected right now.")));
    selectRelayHost(QStringLiteral("H"), QStringLiteral("N"), QStringLiteral("/work"));
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("remote.workspace")).toString(), QStringLiteral("/work"));
    selectRelayHost(QStringLiteral("H"), QStringLiteral("N"), std::nullopt);
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("remote.workspace")));
}

TEST_F(RelaySessionTest, backfill_derives_the_account_id_only_when_missing)
{
    writeSecret(base64Url(R"({"aid":"FROM-TOKEN"})") + QStringLiteral(".s"), QStringLiteral("relay.token"));
    backfillRelayAccountID();
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("relay.accountId")).toString(),
              QStringLiteral("FROM-TOKEN"));

    setDefault("relay.accountId", QStringLiteral("KEPT"));
    writeSecret(base64Url(R"({"aid":"OTHER"})"), QStringLiteral("relay.token"));
    backfillRelayAccountID();
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("relay.accountId")).toString(), QStringLiteral("KEPT"));
    EXPECT_EQ(storedRelayAccountID(), QStringLiteral("KEPT"));
}

TEST_F(RelaySessionTest, the_pinned_simulator_is_read_from_its_key)
{
    UserDefaults::standard().remove(QStringLiteral("remote.simulatorDevice"));
    EXPECT_EQ(remoteSimulatorDevice(), QString());
    setDefault("remote.simulatorDevice", QStringLiteral("iPhone 16"));
    EXPECT_EQ(remoteSimulatorDevice(), QStringLiteral("iPhone 16"));
    UserDefaults::standard().remove(QStringLiteral("remote.simulatorDevice"));
}

TEST_F(RelaySessionTest, an_empty_relay_address_is_no_session_and_disconnect_keeps_the_session)
{
    UserDefaults::standard().remove(QStringLiteral("remote.agentMode"));
    EXPECT_TRUE(isAgentRemoteModeOn()) << "absent means on";
    const QString token = base64Url(R"({"aid":"ACC"})") + QStringLiteral(".sig");

    // Not signed in: the hint depends on the tunnel address alone (rules 4 and 5).
    saveRelaySession(QString(), QStringLiteral("a@b.c"), token);
    EXPECT_EQ(remoteModeHint(), std::nullopt);
    setDefault("remote.url", QStringLiteral("https://tunnel.example"));
    EXPECT_TRUE(remoteModeHint()->startsWith(QStringLiteral("Your laptop isn't connected right now.")));

    // A relay laptop and a tunnel: disconnecting forgets both and keeps the session.
    saveRelaySession(QStringLiteral("https://relay.example"), QStringLiteral("a@b.c"), token);
    writeSecret(QStringLiteral("tunnel-token"), QStringLiteral("remote.token"));
    selectRelayHost(QStringLiteral("H1"), QStringLiteral("Laptop"), QStringLiteral("~/w"));
    EXPECT_EQ(currentRemoteMethod(), RemoteMethod::relay);
    disconnectRemote();
    EXPECT_TRUE(isRelaySignedIn());
    EXPECT_FALSE(hasRelayHost());
    EXPECT_EQ(currentRemoteMethod(), std::nullopt);
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("remote.workspace")));
}
