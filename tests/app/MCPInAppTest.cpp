// The MCP servers in the program's own window: Settings → Connections →
// Connections (MCP), with the session's keyring and a registry on loopback.
#include "WindowServices.h"

#include "app/AppMainWindowViews.h"
#include "app/MacRootView.h"
#include "chrome/SecretField.h"
#include "chrome/SettingsRow.h"
#include "chrome/SettingsSwitch.h"
#include "conversation-model/ConversationStore.h"
#include "mcp-screen/MCPBrowseRow.h"
#include "mcp-screen/MCPBrowseView.h"
#include "mcp-screen/MCPConnectionsView.h"
#include "mcp-screen/MCPServerEditor.h"
#include "mcp-screen/MCPServerRow.h"
#include "mcp/MCPRegistry.h"
#include "mcp/MCPServerEditorModel.h"
#include "mcp/MCPStore.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "secrets/SecretStore.h"
#include "settings/SettingsView.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestServices.h"
#include "support/Wait.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using vantle::test::LocalHttpServer;
using vantle::test::TempProject;
using vantle::test::waitUntil;
using vantle::test::windowServices;

namespace {

// A reply of the fake registry.
LocalHttpServer::Reply registryAnswer(int status, const QByteArray &body, bool hang = false)
{
    LocalHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.hang = hang;
    return reply;
}

// Both tests share this setup: a project folder and a set of services of their own, with the page
// reached by clicks. `settings` is filled in by openPage() and points into the window that the
// test made, so it is good only while that window lives. The first test removes its own server,
// the second leaves one for TearDown().
class MCPInAppTest : public ::testing::Test
{
protected:
    // Made first, so that it outlives the windows of the test.
    vantle::test::TestServices services;
    void SetUp() override
    {

        services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        services.mcpServers().load();
    }
    void TearDown() override
    {
        // Takes the first server again and again because remove() shortens the list being read.
        // After the browse test one server is left, so the loop runs once.
        while (!services.mcpServers().servers().isEmpty())
            services.mcpServers().remove(services.mcpServers().servers().first().id);

        resetProjectRootForTesting();
    }

    // Settings → Connections → Connections (MCP), by clicks.
    MCPConnectionsView *openPage(MacRootView &root)
    {
        // The rail button is found by its object name. ASSERT macros cannot be used in a function
        // that returns a value, so a wrong screen on the way gives null here and the test's own
        // ASSERT_NE on the page stops it.
        QTest::mouseClick(root.findChild<QToolButton *>(QStringLiteral("rail:settings")), Qt::LeftButton);
        settings = qobject_cast<SettingsView *>(root.currentContent());
        if (!settings)
            return nullptr;
        QTest::mouseClick(settings->row(SettingsPageId::connections), Qt::LeftButton);
        // Looked up only after the Connections page was clicked open.
        SettingsRow *mcpRow = settings->row(SettingsPageId::mcp);
        if (!mcpRow)
            return nullptr;
        // Holds only when a test starts with no active server, which is why TearDown() empties the
        // list. The browse test reads the same row again at its end and finds "1 active".
        EXPECT_EQ(mcpRow->status(), QStringLiteral("Off"));
        QTest::mouseClick(mcpRow, Qt::LeftButton);
        EXPECT_EQ(settings->currentTitle(), QStringLiteral("Connections (MCP)"));
        return qobject_cast<MCPConnectionsView *>(settings->currentPage());
    }

    TempProject project;
    SettingsView *settings = nullptr;
};

// Replaces what the field holds: the old text is selected and deleted, then the new text goes in
// key by key, as a user types it. That is what turns the alias "linear" into "linear-eu" rather
// than adding to it.
void typeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

TEST_F(MCPInAppTest, adds_switches_edits_and_deletes_a_remote_server_with_its_keyring_item)
{
    MacRootView root(windowServices(services), appMainWindowViews(services));
    root.resize(1100, 760);
    root.show();
    MCPConnectionsView *page = openPage(root);
    ASSERT_NE(page, nullptr);

    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    MCPServerEditor *editor = page->editor();
    ASSERT_NE(editor, nullptr);
    typeInto(editor->findChild<QLineEdit *>(QStringLiteral("aliasField")), QStringLiteral("linear"));
    typeInto(editor->findChild<QLineEdit *>(QStringLiteral("urlField")),
             QStringLiteral("https://mcp.linear.example/mcp"));
    // SecretField wraps the line edit, so the keys go to the inner widget.
    QTest::keyClicks(editor->findChild<SecretField *>(QStringLiteral("tokenField"))->lineEdit(),
                     QStringLiteral("lin-token-7"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->editor() == nullptr && page->rows().size() == 1; }));

    // A copy, kept because the id is still needed at the end, when the server itself is gone from
    // the store. The token's keyring key is made from this id and not from the alias, so renaming
    // the server later leaves the key as it is.
    const MCPServerConfig saved = services.mcpServers().servers().at(0);
    EXPECT_EQ(readSecret(MCPStore::tokenKey(saved.id)), std::optional(QStringLiteral("lin-token-7")));
    MCPServerRow *row = page->rows().at(0);
    EXPECT_EQ(row->badgeText(), QStringLiteral("http"));
    EXPECT_EQ(row->targetText(), QStringLiteral("https://mcp.linear.example/mcp"));
    EXPECT_TRUE(row->showsKeyMark());
    // value_or() turns a missing JSON into an empty string, so the check fails plainly instead of
    // reading an empty optional.
    EXPECT_TRUE(services.mcpServers().agentServersJSON().value_or(QString()).contains(QStringLiteral("lin-token-7")));

    // With its only server switched off the store gives no JSON at all, rather than an empty list.
    // From here on the row is fetched from the page after each change, so nothing depends on the
    // old row widget still being there.
    QTest::mouseClick(row->enabledSwitch(), Qt::LeftButton);
    EXPECT_FALSE(services.mcpServers().agentServersJSON().has_value());
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 1; }));
    QTest::mouseClick(page->rows().at(0)->enabledSwitch(), Qt::LeftButton);
    EXPECT_TRUE(services.mcpServers().servers().at(0).enabled);

    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 1; }));
    QTest::mouseClick(page->rows().at(0), Qt::LeftButton);
    editor = page->editor();
    ASSERT_NE(editor, nullptr);
    // Only the alias is typed; the token field is left alone. Saving must then keep the stored
    // token, which the checks below read back from both the config and the keyring.
    typeInto(editor->findChild<QLineEdit *>(QStringLiteral("aliasField")), QStringLiteral("linear-eu"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->editor() == nullptr; }));
    EXPECT_EQ(services.mcpServers().servers().at(0).alias, QStringLiteral("linear-eu"));
    EXPECT_TRUE(services.mcpServers().servers().at(0).hasToken);
    EXPECT_EQ(readSecret(MCPStore::tokenKey(saved.id)), std::optional(QStringLiteral("lin-token-7")));

    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 1; }));
    // The Delete key goes to the row itself, so it gets the focus first. The checks follow without
    // a wait: the server and its keyring item must both be gone when the key press returns.
    page->rows().at(0)->setFocus();
    QTest::keyClick(page->rows().at(0), Qt::Key_Delete);
    EXPECT_TRUE(services.mcpServers().servers().isEmpty());
    EXPECT_EQ(readSecret(MCPStore::tokenKey(saved.id)), std::nullopt);
}

TEST_F(MCPInAppTest, browse_community_servers_lists_the_configured_registry)
{
    LocalHttpServer registry;
    ASSERT_TRUE(registry.listen());
    registry.setReply(registryAnswer(200, R"({"servers":[{"server":{"name":"io.example/docs",
        "remotes":[{"type":"streamable-http","url":"https://docs.example/mcp"}]}}]})"));
    // Set after listen(), when the server's address is known, and before the browse page opens and
    // sends its request.
    UserDefaults::standard().setValue(QString::fromLatin1(MCPRegistry::kBaseURL), registry.url().toString());

    MacRootView root(windowServices(services), appMainWindowViews(services));
    root.resize(1100, 760);
    root.show();
    MCPConnectionsView *page = openPage(root);
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->browseButton(), Qt::LeftButton);
    auto *browser = qobject_cast<MCPBrowseView *>(settings->currentPage());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(settings->currentTitle(), QStringLiteral("Browse Community Servers"));
    ASSERT_TRUE(waitUntil([&] { return browser->rows().size() == 1; }));
    // Read once the row is shown, when the request has surely arrived, so at(0) exists.
    EXPECT_EQ(registry.requests().at(0).path, QByteArray("/v0/servers?limit=30"));

    // The click opens an editor already filled from the registry's entry, and it is saved as it
    // stands. The alias comes from the name: "io.example/docs" becomes "io-example-docs", with the
    // dot and the slash each turned into a hyphen.
    QTest::mouseClick(browser->rows().at(0), Qt::LeftButton);
    ASSERT_NE(browser->editor(), nullptr);
    QTest::mouseClick(browser->editor()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return browser->editor() == nullptr; }));
    ASSERT_EQ(services.mcpServers().servers().size(), 1);
    EXPECT_EQ(services.mcpServers().servers().at(0).alias, QStringLiteral("io-example-docs"));
    // Two steps back: the first leaves the browser for the MCP page, the second leaves that page,
    // so that its row can be read with the new count.
    settings->pop();
    ASSERT_TRUE(waitUntil([&] { return settings->currentTitle() == QStringLiteral("Connections (MCP)"); }));
    settings->pop();
    EXPECT_EQ(settings->row(SettingsPageId::mcp)->status(), QStringLiteral("1 active"));
    UserDefaults::standard().remove(QString::fromLatin1(MCPRegistry::kBaseURL));
}

} // namespace
