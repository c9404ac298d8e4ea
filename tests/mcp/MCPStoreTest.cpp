/*
 * Exercises MCPStore from both ends: entries go in through upsert or as raw JSON in the settings,
 * and come out through the agent hand-off, the signature, the secret store and the bytes on disk.
 * Tests that use a store first make an AccountScope, since it decides which settings and secrets
 * are read. Raw lists are put in place before the store is constructed, because it loads them
 * then. The two text parsers are static and are tested without a store or a scope.
 */
#include "config/AccountScope.h"
#include "mcp/MCPStore.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using vantle::test::waitUntil;

// Reads the settings beneath the store, so a test sees what was really written and not what the
// store holds in memory.
QByteArray storedList()
{
    return scopedDefaults().value(QString::fromLatin1(MCPStore::kList)).toByteArray();
}

MCPServerConfig localServer()
{
    MCPServerConfig config = MCPServerConfig::newServer();
    config.alias = QStringLiteral("filesystem");
    config.transport = QStringLiteral("stdio");
    config.command = QStringLiteral("npx");
    config.argsText = QStringLiteral("-y @modelcontextprotocol/server-filesystem /path");
    return config;
}

// Leaves the transport and the enabled flag as newServer sets them, so a test that needs other
// values changes them before the upsert.
MCPServerConfig remoteServer(const QString &alias, const QString &url)
{
    MCPServerConfig config = MCPServerConfig::newServer();
    config.alias = alias;
    config.url = url;
    return config;
}

// No hand-off becomes an empty string, which parses to an empty array. A test that must tell
// "nothing to hand over" from "an empty list" asks has_value() instead.
QJsonArray handOff(const MCPStore &store)
{
    return QJsonDocument::fromJson(store.agentServersJSON().value_or(QString()).toUtf8()).array();
}

TEST(MCPStoreTest, a_local_entry_is_handed_over_with_its_arguments_and_signature)
{
    AccountScope accountScope;
    MCPStore store{accountScope};
    store.upsert(localServer(), std::nullopt);

    const QString json = *store.agentServersJSON();
    EXPECT_FALSE(json.contains(u'\n'));
    // Compared as parsed JSON, so neither key order nor spacing matters.
    EXPECT_EQ(QJsonDocument::fromJson(json.toUtf8()).array(),
              QJsonDocument::fromJson(R"([{"alias":"filesystem","transport":"stdio","command":"npx",
                  "args":["-y","@modelcontextprotocol/server-filesystem","/path"],"env":{}}])")
                  .array());
    // The empty third field is the url, which a local entry lacks. The closing "false" is not the
    // enabled flag, as this entry is enabled.
    EXPECT_EQ(store.configSignature(),
              QStringLiteral("filesystem|stdio||npx|-y @modelcontextprotocol/server-filesystem /path|false"));
}

TEST(MCPStoreTest, only_enabled_entries_with_a_target_are_handed_over_but_all_enabled_are_signed)
{
    AccountScope accountScope;
    MCPStore store{accountScope};
    EXPECT_FALSE(store.agentServersJSON().has_value());
    EXPECT_EQ(store.configSignature(), QString());

    // A local entry without a command has nothing to start: it stays out of the hand-off, yet its
    // signature keeps an empty command field.
    MCPServerConfig noCommand = localServer();
    noCommand.command.clear();
    MCPServerConfig off = remoteServer(QStringLiteral("off"), QStringLiteral("https://off.example/mcp"));
    off.enabled = false;
    // The alias holds both separators of the signature, '|' and ';'. They are expected unescaped,
    // so a signature can be compared as a whole but not split back into fields.
    MCPServerConfig odd = remoteServer(QStringLiteral("a|b;c"), QStringLiteral("https://odd.example/mcp"));
    odd.transport = QStringLiteral("sse");
    store.upsert(noCommand, std::nullopt);
    store.upsert(off, std::nullopt);
    store.upsert(odd, std::nullopt);

    const QJsonArray array = handOff(store);
    ASSERT_EQ(array.size(), 1);
    // Any transport but "stdio" is remote: no transport key, no command.
    EXPECT_EQ(array.at(0).toObject(),
              (QJsonObject{{QStringLiteral("alias"), QStringLiteral("a|b;c")},
                           {QStringLiteral("url"), QStringLiteral("https://odd.example/mcp")}}));
    EXPECT_EQ(store.configSignature(),
              QStringLiteral("filesystem|stdio|||-y @modelcontextprotocol/server-filesystem /path|false;"
                             "a|b;c|sse|https://odd.example/mcp|||false"));
}

TEST(MCPStoreTest, splits_arguments_at_blanks_and_line_feeds_only)
{
    // Runs of separators leave no empty arguments: "-y  pkg\n/path " gives three pieces. A tab is
    // not a separator and stays inside its argument.
    const struct
    {
        const char *text;
        QStringList args;
    } cases[] = {
        {"-y  pkg\n/path ", {"-y", "pkg", "/path"}},
        {"a\tb c", {"a\tb", "c"}},
        {"", {}},
        {" \n \n", {}},
    };
    for (const auto &c : cases) {
        MCPServerConfig config;
        config.argsText = QString::fromUtf8(c.text);
        EXPECT_EQ(MCPStore::splitArgs(config), c.args) << c.text;
    }
}

TEST(MCPStoreTest, parses_environment_lines)
{
    // The cases fit a split at '=' that drops empty pieces before trimming. "D=" has one piece and
    // is skipped, while "E=  " has a second piece of blanks that trims to an empty value. "==K=v"
    // still gives K, later '=' signs stay in the value, and a repeated name takes its last value.
    const struct
    {
        const char *text;
        QMap<QString, QString> env;
    } cases[] = {
        {"A=1\n\nB = two words \nC\nD=\nURL=x?a=b\nA=3", {{"A", "3"}, {"B", "two words"}, {"URL", "x?a=b"}}},
        {"==K=v", {{"K", "v"}}},
        {"=\n==", {}},
        {"\tT\t=\tv v\t", {{"T", "v v"}}},
        {"  =v", {{"", "v"}}},
        {"E=  ", {{"E", ""}}},
    };
    for (const auto &c : cases) {
        MCPServerConfig config;
        config.envText = QString::fromUtf8(c.text);
        EXPECT_EQ(MCPStore::parseEnv(config), c.env) << c.text;
    }
}

TEST(MCPStoreTest, the_token_lives_only_in_the_secret_store_and_reaches_the_hand_off)
{
    AccountScope accountScope;
    MCPStore store{accountScope};
    const MCPServerConfig secure = remoteServer(QStringLiteral("gh"), QStringLiteral("https://gh.example/mcp"));
    const MCPServerConfig plain = remoteServer(QStringLiteral("lan"), QStringLiteral("http://10.0.0.5/mcp"));
    EXPECT_NE(store.upsert(secure, QStringLiteral("tok-SECRET-1")), SecretWrite::failed);
    store.upsert(plain, QStringLiteral("tok-SECRET-2"));

    // The key joins the scope and the entry's id, so the id given to upsert must be kept as it is.
    EXPECT_EQ(MCPStore::tokenKey(secure.id), QStringLiteral("guest__mcp.token.") + secure.id);
    EXPECT_TRUE(store.servers().at(0).hasToken);
    const QJsonArray array = handOff(store);
    EXPECT_EQ(array.at(0)["headers"]["Authorization"].toString(), QStringLiteral("Bearer tok-SECRET-1"));
    // Plain http to another machine never carries the token.
    EXPECT_FALSE(array.at(1).toObject().contains(QStringLiteral("headers")));
    // Both tokens share the start "tok-SECRET", so one search of the settings file covers the
    // pair.
    QFile file(scopedDefaults().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("tok-SECRET"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // Not given: untouched; given empty: deleted.
    MCPServerConfig edited = store.servers().at(0);
    // The id stays while the alias changes, so upsert replaces the entry instead of adding one.
    // The size of 1 at the end depends on that.
    edited.alias = QStringLiteral("github");
    store.upsert(edited, std::nullopt);
    EXPECT_EQ(MCPStore::storedToken(secure.id), QStringLiteral("tok-SECRET-1"));
    store.upsert(edited, QString());
    EXPECT_FALSE(store.servers().at(0).hasToken);
    EXPECT_FALSE(readSecret(MCPStore::tokenKey(secure.id)).has_value());

    store.remove(plain.id);
    EXPECT_FALSE(readSecret(MCPStore::tokenKey(plain.id)).has_value());
    EXPECT_EQ(store.servers().size(), 1);
}

TEST(MCPStoreTest, missing_keys_take_the_values_of_a_new_entry)
{
    AccountScope accountScope;
    // The first entry lacks id, transport and enabled; the second has null for the last two. Null
    // counts as missing.
    scopedDefaults().setValue(
        QString::fromLatin1(MCPStore::kList),
        QByteArray(R"([{"alias":"a","url":"https://a.example"},{"id":"X","transport":null,"enabled":null}])"));
    MCPStore store{accountScope};
    ASSERT_EQ(store.servers().size(), 2);
    const MCPServerConfig first = store.servers().at(0);
    // A UUID with hyphens and without braces is 36 characters long.
    EXPECT_EQ(first.id.size(), 36);
    EXPECT_EQ(first.id, first.id.toUpper());
    EXPECT_EQ(first.transport, QStringLiteral("http"));
    EXPECT_TRUE(first.enabled);
    EXPECT_FALSE(first.hasToken);
    EXPECT_EQ(store.servers().at(1).id, QStringLiteral("X"));
    EXPECT_EQ(store.servers().at(1).transport, QStringLiteral("http"));

    // Every key is always written.
    store.save();
    const QJsonObject written = QJsonDocument::fromJson(storedList()).array().at(0).toObject();
    EXPECT_EQ(written.keys().size(), 9);
}

TEST(MCPStoreTest, an_entry_it_cannot_read_is_skipped_and_written_back_unchanged)
{
    AccountScope accountScope;
    // A string where a boolean belongs makes the entry unreadable, unlike a null or a missing key.
    const QByteArray bad = R"({"id":"BAD","alias":"b","enabled":"yes"})";
    scopedDefaults().setValue(QString::fromLatin1(MCPStore::kList),
                              QByteArray("[") + bad + R"(,{"id":"GOOD","alias":"g","url":"https://g.example"}])");
    MCPStore store{accountScope};
    ASSERT_EQ(store.servers().size(), 1);
    EXPECT_EQ(store.servers().at(0).id, QStringLiteral("GOOD"));

    store.setEnabled(QStringLiteral("GOOD"), false);

    const QJsonArray saved = QJsonDocument::fromJson(storedList()).array();
    ASSERT_EQ(saved.size(), 2);
    // The order changes: BAD came first in the seed, but readable entries are written ahead of
    // those carried along.
    EXPECT_FALSE(saved.at(0)["enabled"].toBool());
    EXPECT_EQ(saved.at(1).toObject(), QJsonDocument::fromJson(bad).object());
}

TEST(MCPStoreTest, a_list_that_is_not_json_loads_empty_and_is_kept_aside_before_a_save)
{
    AccountScope accountScope;
    scopedDefaults().setValue(QString::fromLatin1(MCPStore::kList), QByteArray("{not json"));
    MCPStore store{accountScope};
    EXPECT_TRUE(store.servers().isEmpty());
    // Loading alone writes nothing, so the damaged bytes are still in place until the first save.
    EXPECT_EQ(storedList(), QByteArray("{not json"));

    store.upsert(localServer(), std::nullopt);
    EXPECT_EQ(scopedDefaults().value(QString::fromLatin1(MCPStore::kUnreadableBackup)).toByteArray(),
              QByteArray("{not json"));
    EXPECT_EQ(MCPStore::decode(storedList())->records.size(), 1);
}

TEST(MCPStoreTest, entries_and_tokens_follow_the_account_scope)
{
    AccountScope accountScope;
    MCPStore store{accountScope};
    const MCPServerConfig guestServer = remoteServer(QStringLiteral("g"), QStringLiteral("https://g.example"));
    store.upsert(guestServer, QStringLiteral("guest-token"));
    QSignalSpy changed(&store, &MCPStore::serversChanged);

    setActiveAccountScope(accountScope, QStringLiteral("acct42"));
    ASSERT_TRUE(waitUntil([&] { return store.servers().isEmpty(); }));
    EXPECT_FALSE(store.agentServersJSON().has_value());
    // The guest's token is not found under the new scope.
    EXPECT_EQ(MCPStore::storedToken(guestServer.id), QString());
    // The same id is used under both scopes, so the scope part of the token key alone keeps the
    // guest's token out of this hand-off.
    store.upsert(guestServer, std::nullopt);
    EXPECT_FALSE(handOff(store).at(0).toObject().contains(QStringLiteral("headers")));
    // This must clear the key of acct42 and leave the guest's token, which is needed again below.
    store.remove(guestServer.id);

    setActiveAccountScope(accountScope, QString());
    ASSERT_TRUE(waitUntil([&] { return store.servers().size() == 1; }));
    EXPECT_EQ(handOff(store).at(0)["headers"]["Authorization"].toString(), QStringLiteral("Bearer guest-token"));
    // A lower bound, since the upsert and the remove may signal too, besides the two scope
    // switches.
    EXPECT_GE(changed.size(), 2);
}

} // namespace
