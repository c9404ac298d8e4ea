#include "bridges/SSHHostStore.h"
#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

void storeList(const QByteArray &bytes)
{
    scopedDefaults().setValue(QString::fromLatin1(SSHHostStore::kList), bytes);
}

QByteArray storedList()
{
    return scopedDefaults().value(QString::fromLatin1(SSHHostStore::kList)).toByteArray();
}

SSHHostConfig hostNamed(const QString &alias)
{
    SSHHostConfig host = SSHHostConfig::newHost();
    host.alias = alias;
    host.host = alias + QStringLiteral(".example");
    return host;
}

TEST(SSHHostStoreTest, missing_keys_take_their_defaults)
{
    AccountScope accountScope;
    storeList(R"([{"alias":"vps","host":"10.0.0.2","username":"me"},{"id":"A-1","port":2222,"enabled":null}])");

    SSHHostStore store{accountScope};

    ASSERT_EQ(store.hosts().size(), 2);
    const SSHHostConfig first = store.hosts().at(0);
    EXPECT_EQ(first.alias, QStringLiteral("vps"));
    EXPECT_EQ(first.port, 22);
    EXPECT_EQ(first.authMethod, QStringLiteral("password"));
    EXPECT_TRUE(first.enabled);
    EXPECT_FALSE(first.hasSecret);
    EXPECT_EQ(first.knownHostKey, QString());
    EXPECT_EQ(first.defaultWorkspace, QString());
    // A record without an id gets a fresh upper-case one at each load.
    EXPECT_EQ(first.id.size(), 36);
    EXPECT_EQ(first.id, first.id.toUpper());
    EXPECT_NE(SSHHostStore(accountScope).hosts().at(0).id, first.id);
    const SSHHostConfig second = store.hosts().at(1);
    EXPECT_EQ(second.id, QStringLiteral("A-1"));
    EXPECT_EQ(second.port, 2222);
    EXPECT_TRUE(second.enabled);
    EXPECT_EQ(second.alias, QString());
}

TEST(SSHHostStoreTest, a_list_it_cannot_read_loads_empty_and_is_kept_aside_before_a_save)
{
    AccountScope accountScope;
    const QByteArray rows[] = {
        R"([{"alias":"vps","port":"22"}])", // a port of the wrong type
        R"([{"alias":"vps","port":22.5}])",
        R"([{"alias":7}])",
        R"([{"enabled":"yes"}])",
        R"(["vps"])",
        R"({"alias":"vps"})",
        "not json",
    };
    for (const QByteArray &bytes : rows) {
        SCOPED_TRACE(bytes.toStdString());
        scopedDefaults().remove(QString::fromLatin1(SSHHostStore::kUnreadableBackup));
        storeList(bytes);

        SSHHostStore store{accountScope};
        const bool emptyAtLoad = store.hosts().isEmpty();
        const QByteArray afterLoad = storedList();
        store.upsert(hostNamed(QStringLiteral("new")), std::nullopt);

        EXPECT_TRUE(emptyAtLoad);
        EXPECT_EQ(afterLoad, bytes);
        EXPECT_EQ(scopedDefaults().value(QString::fromLatin1(SSHHostStore::kUnreadableBackup)).toByteArray(), bytes);
        ASSERT_TRUE(SSHHostStore::decode(storedList()));
        EXPECT_EQ(SSHHostStore::decode(storedList())->size(), 1);
    }
}

TEST(SSHHostStoreTest, saves_the_ten_fields_as_json_bytes)
{
    AccountScope accountScope;
    SSHHostStore store{accountScope};
    SSHHostConfig host = hostNamed(QStringLiteral("vps"));
    host.port = 70000;

    store.upsert(host, std::nullopt);

    const QVariant stored = scopedDefaults().value(QString::fromLatin1(SSHHostStore::kList));
    EXPECT_EQ(stored.typeId(), QMetaType::QByteArray);
    const QJsonArray array = QJsonDocument::fromJson(stored.toByteArray()).array();
    ASSERT_EQ(array.size(), 1);
    const QJsonObject object = array.at(0).toObject();
    EXPECT_EQ(object.keys(), (QStringList{"alias", "authMethod", "defaultWorkspace", "enabled", "hasSecret", "host",
                                          "id", "knownHostKey", "port", "username"}));
    EXPECT_EQ(object.value(QStringLiteral("port")).toInteger(), 70000);
    EXPECT_EQ(SSHHostStore(accountScope).hosts(), QList<SSHHostConfig>{host});
}

TEST(SSHHostStoreTest, upsert_stores_keeps_or_deletes_the_secret)
{
    AccountScope accountScope;
    const struct
    {
        const char *name;
        bool hadSecret;
        std::optional<QString> secret;
        bool hasSecret;
        std::optional<QString> stored;
    } rows[] = {
        {"a new secret", false, QStringLiteral("pw-1"), true, QStringLiteral("pw-1")},
        {"a replaced secret", true, QStringLiteral("pw-2"), true, QStringLiteral("pw-2")},
        {"none keeps it", true, std::nullopt, true, QStringLiteral("old")},
        {"none keeps the flag as given", false, std::nullopt, false, QStringLiteral("old")},
        {"empty deletes it", true, QString(), false, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SSHHostStore store{accountScope};
        SSHHostConfig host = hostNamed(QStringLiteral("vps"));
        host.hasSecret = row.hadSecret;
        writeSecret(QStringLiteral("old"), SSHHostStore::sshSecretAccount(host.id));

        store.upsert(host, row.secret);

        EXPECT_EQ(store.host(host.id)->hasSecret, row.hasSecret);
        EXPECT_EQ(readSecret(SSHHostStore::sshSecretAccount(host.id)), row.stored);
        EXPECT_FALSE(storedList().contains("pw-"));
        store.remove(host);
        EXPECT_EQ(readSecret(SSHHostStore::sshSecretAccount(host.id)), std::nullopt);
    }
}

TEST(SSHHostStoreTest, the_first_record_of_an_id_or_alias_is_the_one_used)
{
    AccountScope accountScope;
    storeList(R"([{"id":"SAME","alias":"a"},{"id":"OTHER","alias":"b","enabled":false},{"id":"SAME","alias":"c"},)"
              R"({"id":"LAST","alias":"b"}])");
    SSHHostStore store{accountScope};

    EXPECT_EQ(store.enabledHost(QStringLiteral("b"))->id, QStringLiteral("LAST"));
    EXPECT_EQ(store.enabledHost(QStringLiteral("B")), std::nullopt);
    EXPECT_EQ(store.enabledHost(QStringLiteral("b ")), std::nullopt);
    SSHHostConfig changed = *store.host(QStringLiteral("SAME"));
    changed.alias = QStringLiteral("changed");
    store.upsert(changed, std::nullopt);
    EXPECT_EQ(store.hosts().at(0).alias, QStringLiteral("changed"));
    EXPECT_EQ(store.hosts().at(2).alias, QStringLiteral("c"));
    store.remove(changed);
    ASSERT_EQ(store.hosts().size(), 2);
    EXPECT_EQ(store.hosts().at(0).id, QStringLiteral("OTHER"));
    EXPECT_EQ(store.hosts().at(1).id, QStringLiteral("LAST"));
}

TEST(SSHHostStoreTest, an_alias_matches_its_canonically_equal_spelling)
{
    AccountScope accountScope;
    SSHHostStore store{accountScope};
    store.upsert(hostNamed(QStringLiteral("caf\u00e9")), std::nullopt);

    EXPECT_TRUE(store.enabledHost(QStringLiteral("cafe\u0301")));
}

TEST(SSHHostStoreTest, switches_and_pins_only_known_ids)
{
    AccountScope accountScope;
    SSHHostStore store{accountScope};
    const SSHHostConfig host = hostNamed(QStringLiteral("vps"));
    store.upsert(host, std::nullopt);
    const QByteArray before = storedList();

    store.setEnabled(QStringLiteral("NOPE"), false);
    store.setKnownHostKey(QStringLiteral("NOPE"), QStringLiteral("SHA256:x"));
    const QByteArray untouched = storedList();
    store.setEnabled(host.id, false);
    store.setKnownHostKey(host.id, QStringLiteral("SHA256:abc"));

    EXPECT_EQ(untouched, before);
    const SSHHostConfig reloaded = SSHHostStore(accountScope).hosts().at(0);
    EXPECT_FALSE(reloaded.enabled);
    EXPECT_EQ(reloaded.knownHostKey, QStringLiteral("SHA256:abc"));
}

TEST(SSHHostStoreTest, follows_the_account_scope)
{
    AccountScope accountScope;
    SSHHostStore store{accountScope};
    const SSHHostConfig guestHost = hostNamed(QStringLiteral("guest-box"));
    store.upsert(guestHost, std::nullopt);
    const QString guestSecret = SSHHostStore::sshSecretAccount(guestHost.id);
    QSignalSpy changed(&store, &SSHHostStore::hostsChanged);

    setActiveAccountScope(accountScope, QStringLiteral("acct-2"));
    const bool reloaded = vantle::test::waitUntil([&] { return changed.count() > 0; });
    store.upsert(hostNamed(QStringLiteral("work-box")), std::nullopt);
    setActiveAccountScope(accountScope, QStringLiteral("guest"));
    const bool back = vantle::test::waitUntil(
        [&] { return store.hosts().size() == 1 && store.hosts().at(0).alias == u"guest-box"; });

    EXPECT_TRUE(reloaded);
    EXPECT_TRUE(back);
    EXPECT_EQ(guestSecret, QStringLiteral("guest__ssh.secret.") + guestHost.id);
    setActiveAccountScope(accountScope, QStringLiteral("acct-2"));
    EXPECT_EQ(SSHHostStore::sshSecretAccount(guestHost.id), QStringLiteral("acct-2__ssh.secret.") + guestHost.id);
    EXPECT_TRUE(
        vantle::test::waitUntil([&] { return store.hosts().size() == 1 && store.hosts().at(0).alias == u"work-box"; }));
    setActiveAccountScope(accountScope, QStringLiteral("guest"));
}

TEST(SSHHostStoreTest, endpoint_leaves_out_port_22_and_an_empty_user)
{
    const struct
    {
        QString user;
        qint64 port;
        QString endpoint;
    } rows[] = {
        {QStringLiteral("me"), 22, QStringLiteral("me@box")},
        {QString(), 22, QStringLiteral("box")},
        {QString(), 2222, QStringLiteral("box:2222")},
        {QStringLiteral("me"), 70000, QStringLiteral("me@box:70000")},
    };
    for (const auto &row : rows) {
        SSHHostConfig host;
        host.host = QStringLiteral("box");
        host.username = row.user;
        host.port = row.port;
        EXPECT_EQ(host.endpoint(), row.endpoint);
    }
}

} // namespace
