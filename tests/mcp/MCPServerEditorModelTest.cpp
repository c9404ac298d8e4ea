/*
 * Checks the form for adding or editing a server entry. Each editor model starts from a config and
 * a store; setters change the form, save writes it, and the tests read the result back from the
 * store. The token goes another way than the other fields: the entry only records hasToken, while
 * the text is kept in the secret store under a key made from the entry's id. tokenArgument decides
 * what a save does to it, with no value to keep it, text to replace it and an empty string to
 * remove it. The last test takes away the keychain and the file store to see a token that can't be
 * kept.
 */
#include "config/AccountScope.h"
#include "mcp/MCPServerEditorModel.h"
#include "mcp/MCPStore.h"
#include "platform/KeychainBackend.h"
#include "secrets/SecretStore.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A new entry already has the http transport, so the address is enough to make it a remote one.
// hasToken only sets the mark on the entry; no secret is stored with it.
MCPServerConfig remoteEntry(const QString &url, bool hasToken = false)
{
    MCPServerConfig config = MCPServerConfig::newServer();
    config.alias = QStringLiteral("github");
    config.url = url;
    config.hasToken = hasToken;
    return config;
}

TEST(MCPServerEditorModelTest, save_needs_an_alias_and_a_command_or_a_url_beginning_with_http)
{
    AccountScope accountScope;
    struct Case
    {
        const char *alias;
        const char *transport;
        const char *url;
        const char *command;
        bool valid;
    };
    // The address is tested as typed, so a leading blank or an upper-case scheme fails. Only the
    // field that the transport uses counts: a command doesn't make up for a missing address, nor
    // an address for a blank command.
    const Case cases[] = {
        {"", "http", "https://a.example/mcp", "", false},
        {" \t", "http", "https://a.example/mcp", "", false},
        {"gh", "http", "https://a.example/mcp", "", true},
        {"gh", "http", "http://a.example/mcp", "", true},
        {"gh", "http", " https://a.example/mcp", "", false},
        {"gh", "http", "HTTPS://a.example/mcp", "", false},
        {"gh", "http", "", "npx", false},
        {"gh", "sse", "https://a.example/mcp", "", true},
        {"fs", "stdio", "", "npx", true},
        {"fs", "stdio", "https://a.example/mcp", " \t", false},
    };
    MCPStore store{accountScope};
    for (const Case &c : cases) {
        MCPServerEditorModel model(MCPServerConfig::newServer(), store);
        model.setAlias(QString::fromUtf8(c.alias));
        model.setTransport(QString::fromUtf8(c.transport));
        model.setUrl(QString::fromUtf8(c.url));
        model.setCommand(QString::fromUtf8(c.command));
        EXPECT_EQ(model.isValid(), c.valid) << c.alias << " " << c.transport << " " << c.url << " " << c.command;
    }
}

TEST(MCPServerEditorModelTest, fills_the_form_from_the_entry_and_titles_it_by_the_alias_as_typed)
{
    AccountScope accountScope;
    MCPStore store{accountScope};
    MCPServerEditorModel fresh(MCPServerConfig::newServer(), store);
    EXPECT_EQ(fresh.title(), QStringLiteral("Add Server"));
    EXPECT_EQ(fresh.transport(), QStringLiteral("http"));
    EXPECT_FALSE(fresh.isValid());
    // The title follows the alias with its blanks; trimming waits until save.
    fresh.setAlias(QStringLiteral("  gh "));
    EXPECT_EQ(fresh.title(), QStringLiteral("  gh "));

    MCPServerConfig local = MCPServerConfig::newServer();
    local.alias = QStringLiteral("fs");
    local.transport = QStringLiteral("stdio");
    local.command = QStringLiteral("npx");
    local.argsText = QStringLiteral("-y pkg");
    local.envText = QStringLiteral("A=1");
    local.hasToken = true;
    MCPServerEditorModel editing(local, store);
    EXPECT_EQ(editing.title(), QStringLiteral("fs"));
    EXPECT_TRUE(editing.isLocal());
    EXPECT_EQ(editing.command(), QStringLiteral("npx"));
    EXPECT_EQ(editing.argsText(), QStringLiteral("-y pkg"));
    EXPECT_EQ(editing.envText(), QStringLiteral("A=1"));
    // The field stays empty although the entry is marked as having a token. Only the footer tells
    // that one is saved, so the form doesn't show the secret.
    EXPECT_EQ(editing.token(), QString());
    EXPECT_TRUE(editing.authFooter().startsWith(QStringLiteral("A token is saved.")));
    EXPECT_TRUE(fresh.authFooter().startsWith(QStringLiteral("Sent as Authorization: Bearer <token>.")));
    EXPECT_TRUE(editing.transportFooter().startsWith(QStringLiteral("Runs a local command")));
    EXPECT_TRUE(fresh.transportFooter().startsWith(QStringLiteral("A hosted MCP server")));
}

TEST(MCPServerEditorModelTest, the_token_field_keeps_replaces_or_clears_the_stored_token)
{
    AccountScope accountScope;
    MCPStore store{accountScope};
    // Any outcome other than failed will do, since the test doesn't depend on where the token is
    // kept.
    ASSERT_NE(store.upsert(remoteEntry(QStringLiteral("https://a.example/mcp")), QStringLiteral("first")),
              SecretWrite::failed);
    // A copy, so it still has the values of the first save after the store has moved on.
    const MCPServerConfig stored = store.servers().at(0);
    ASSERT_TRUE(stored.hasToken);

    // Blank keeps it, even after switching to a local command.
    {
        // The model is given the entry as stored, with a token and an empty token field.
        MCPServerEditorModel model(stored, store);
        model.setTransport(QStringLiteral("stdio"));
        model.setCommand(QStringLiteral("npx"));
        EXPECT_EQ(model.tokenArgument(), std::nullopt);
        // The spy has to be in place before save, which emits the signal before it returns here.
        QSignalSpy saved(&model, &MCPServerEditorModel::saved);
        model.save();
        EXPECT_EQ(saved.size(), 1);
    }
    EXPECT_TRUE(store.servers().at(0).hasToken);
    // The address survives the switch to a local command, so switching back doesn't lose it.
    EXPECT_EQ(store.servers().at(0).url, QStringLiteral("https://a.example/mcp"));
    EXPECT_EQ(MCPStore::storedToken(stored.id), QStringLiteral("first"));

    // Typed text replaces it exactly as typed, blanks included.
    {
        // Takes the entry from the store again, because the save above changed its transport and
        // command.
        MCPServerEditorModel model(store.servers().at(0), store);
        model.setTransport(QStringLiteral("http"));
        // Two blanks are a token like any other. The token isn't trimmed, unlike the alias, the
        // address and the command.
        model.setToken(QStringLiteral("  "));
        model.save();
    }
    EXPECT_EQ(MCPStore::storedToken(stored.id), QStringLiteral("  "));
    EXPECT_EQ(store.servers().at(0).command, QStringLiteral("npx"));

    // An entry without a token passes the empty token: a leftover secret goes.
    MCPServerConfig without = store.servers().at(0);
    without.hasToken = false;
    MCPServerEditorModel model(without, store);
    // An empty string and no value are different instructions: the first removes the stored
    // secret, the second would leave it.
    EXPECT_EQ(model.tokenArgument(), std::optional(QString()));
    model.save();
    EXPECT_FALSE(store.servers().at(0).hasToken);
    EXPECT_FALSE(readSecret(MCPStore::tokenKey(stored.id)).has_value());
    // The saves all went to the same id, so they updated one entry and added none.
    EXPECT_EQ(store.servers().size(), 1);
}

TEST(MCPServerEditorModelTest, saves_trimmed_alias_url_and_command_and_untouched_lists)
{
    AccountScope accountScope;
    MCPStore store{accountScope};
    MCPServerEditorModel model(MCPServerConfig::newServer(), store);
    model.setAlias(QStringLiteral(" \tdocs  "));
    // Blanks at the end pass the check, which looks at how the address begins, and are trimmed on
    // save.
    model.setUrl(QStringLiteral("https://docs.example/mcp \t"));
    // Trimmed and kept although the transport is http and doesn't use it.
    model.setCommand(QStringLiteral("  uvx "));
    model.setArgsText(QStringLiteral(" a\nb "));
    model.setEnvText(QStringLiteral("TOKEN=\nMODE=fast"));
    model.save();
    ASSERT_EQ(store.servers().size(), 1);
    const MCPServerConfig saved = store.servers().at(0);
    EXPECT_EQ(saved.alias, QStringLiteral("docs"));
    EXPECT_EQ(saved.url, QStringLiteral("https://docs.example/mcp"));
    EXPECT_EQ(saved.command, QStringLiteral("uvx"));
    // Blanks and line breaks can carry meaning in these two lists, so they have to come back
    // character for character.
    EXPECT_EQ(saved.argsText, QStringLiteral(" a\nb "));
    EXPECT_EQ(saved.envText, QStringLiteral("TOKEN=\nMODE=fast"));
    EXPECT_EQ(saved.transport, QStringLiteral("http"));
    EXPECT_TRUE(saved.enabled);
}

TEST(MCPServerEditorModelTest, a_token_for_plain_http_to_another_machine_holds_save_back)
{
    AccountScope accountScope;
    struct Case
    {
        const char *url;
        const char *typedToken;
        bool hasToken;
        const char *transport;
        bool blocked;
    };
    // Three things together hold a save back: an http transport, a plain address on another
    // machine, and a token, whether just typed or already saved. Loopback addresses are let
    // through, as the token doesn't leave the computer. The last row has the same address and a
    // token, but a local command sends neither.
    const Case cases[] = {
        {"https://a.example/mcp", "t", false, "http", false},     {"http://10.0.0.5/mcp", "t", false, "http", true},
        {"http://10.0.0.5/mcp", "", true, "http", true},          {"http://10.0.0.5/mcp", "", false, "http", false},
        {"http://127.0.0.1:8080/mcp", "t", false, "http", false}, {"http://localhost/mcp", "", true, "http", false},
        {"http://10.0.0.5/mcp", "t", true, "stdio", false},
    };
    MCPStore store{accountScope};
    for (const Case &c : cases) {
        MCPServerConfig entry = remoteEntry(QString::fromUtf8(c.url), c.hasToken);
        // Gives the stdio row the command it needs. Without it canSave would be false there for a
        // reason this test isn't about.
        entry.command = QStringLiteral("npx");
        MCPServerEditorModel model(entry, store);
        model.setTransport(QString::fromUtf8(c.transport));
        model.setToken(QString::fromUtf8(c.typedToken));
        EXPECT_EQ(!model.blockedReason().isEmpty(), c.blocked) << c.url << " " << c.typedToken << " " << c.transport;
        EXPECT_EQ(model.canSave(), !c.blocked);
        // Called for the blocked rows too: save has to hold back by itself and not rely on a
        // disabled button.
        model.save();
    }
    // Only the entries allowed to save reached the store.
    EXPECT_EQ(store.servers().size(), 5);
}

TEST(MCPServerEditorModelTest, a_half_filled_environment_line_is_saved_but_not_handed_over)
{
    AccountScope accountScope;
    MCPStore store{accountScope};
    MCPServerEditorModel model(MCPServerConfig::newServer(), store);
    model.setAlias(QStringLiteral("weather"));
    model.setTransport(QStringLiteral("stdio"));
    model.setCommand(QStringLiteral("npx"));
    model.setEnvText(QStringLiteral("API_KEY=\nREGION=eu"));
    model.save();
    EXPECT_EQ(store.servers().at(0).envText, QStringLiteral("API_KEY=\nREGION=eu"));
    // If there is no hand-off, this becomes an empty array, and the comparison below fails without
    // reading past its end.
    const QJsonArray handOff = QJsonDocument::fromJson(store.agentServersJSON().value_or(QString()).toUtf8()).array();
    // API_KEY has no value yet, so it is left out of what the agent gets, while the saved text
    // above still shows the line to be filled in.
    EXPECT_EQ(handOff.at(0)["env"].toObject(), (QJsonObject{{QStringLiteral("REGION"), QStringLiteral("eu")}}));
}

// A keychain that is there but keeps nothing.
class RefusingKeychain : public KeychainBackend
{
public:
    KeychainRead read(const QString &) override { return {}; }
    // With each add turned down the token has to be kept some other way, and the test below blocks
    // that as well.
    bool add(const QString &, const QByteArray &) override { return false; }
    // NotFound rather than a failure, in keeping with a keychain that holds nothing.
    KeychainOutcome remove(const QString &) override { return KeychainOutcome::NotFound; }
    QStringList accounts() override { return {}; }
};

TEST(MCPServerEditorModelTest, a_token_kept_nowhere_is_said_and_the_entry_is_saved_without_it)
{
    AccountScope accountScope;
    auto refusing = std::make_shared<RefusingKeychain>();
    // The same object stands in for both keychains, so neither can take the token.
    SecretStore::setKeychainsForTesting(refusing, refusing);
    // A plain file where the private secrets folder belongs: no file store either.
    const QString folder = secretsDirectory();
    QDir(folder).removeRecursively();
    // Only the parent is created, which leaves the folder's own name free for the file.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder);
    // Opening for writing creates the file, and a folder can't be made at a path that a file
    // already takes.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    MCPStore store{accountScope};
    MCPServerEditorModel model(remoteEntry(QStringLiteral("https://a.example/mcp")), store);
    model.setToken(QStringLiteral("tok-nowhere"));
    QSignalSpy saved(&model, &MCPServerEditorModel::saved);
    model.save();
    // The token is written on the secret store's writer.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !model.isSaving(); }));
    EXPECT_TRUE(saved.isEmpty()) << "the sheet stays open to say so";
    EXPECT_FALSE(model.saveProblem().isEmpty());
    EXPECT_EQ(model.token(), QString());
    // The entry is saved even though its token was lost, and both the store and the form's copy
    // must say that it has none. Otherwise a later save would take a blank field to mean that a
    // token should be kept.
    ASSERT_EQ(store.servers().size(), 1);
    EXPECT_FALSE(store.servers().at(0).hasToken);
    EXPECT_FALSE(model.server().hasToken);

    // The blocking file and the replaced keychains outlast this test, so both are undone for the
    // tests that run after it.
    QFile::remove(folder);
    SecretStore::setKeychainsForTesting(nullptr, nullptr);
}

} // namespace
