#include "InAppTest.h"
#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "bridges-screen/SSHHostEditor.h"
#include "bridges-screen/SSHHostRow.h"
#include "bridges-screen/SSHHostsView.h"
#include "bridges/SSHHostStore.h"
#include "chrome/SecretField.h"
#include "chrome/SettingsRow.h"
#include "config/SettingsStore.h"
#include "mcp-screen/MCPConnectionsView.h"
#include "mcp-screen/MCPServerEditor.h"
#include "mcp-screen/MCPServerRow.h"
#include "mcp/MCPStore.h"
#include "settings/AIModelPage.h"
#include "settings/SettingsView.h"
#include "support/SettingsKeychain.h"
#include "support/SlowKeychainInUse.h"
#include "support/SlowSecretService.h"
#include "support/WindowGapProbe.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <chrono>

namespace vantle::test {
namespace {

class SlowKeychainInApp : public InAppTest
{
};

QString decoded(const QJsonValue &value)
{
    return QString::fromUtf8(QByteArray::fromBase64(value.toString().toLatin1()));
}

// A keychain that takes two seconds for every answer: opening the AI Model
// page, saving a key there and sending a line never hold the window, and
// what the keychain answered shows on the page when it arrives.
TEST_F(SlowKeychainInApp, a_slow_keychain_never_holds_the_window_while_a_key_is_read_saved_and_used)
{
    runtime().setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("Hello through a slow keychain"));
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    MacRootView *root = window->contentView()->rootView();
    const auto openPage = [&]() -> AIModelPage * {
        QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:settings")), Qt::LeftButton);
        auto *settings = qobject_cast<SettingsView *>(root->currentContent());
        if (!settings || !waitUntil([&] { return settings->isVisible(); }))
            return nullptr;
        settings->row(SettingsPageId::aiModel)->click();
        auto *page = qobject_cast<AIModelPage *>(settings->currentPage());
        if (!page || !waitUntil([&] { return page->isVisible(); }))
            return nullptr;
        return page;
    };
    const auto backToChat = [&] {
        QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:chat")), Qt::LeftButton);
        return waitUntil([&] { return screen->isVisible(); });
    };
    // The first page of a process loads its fonts and styles, and the first
    // card starts the web engine: that is not what is measured here.
    ASSERT_NE(openPage(), nullptr);
    ASSERT_TRUE(backToChat());
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent say hello")));

    constexpr std::chrono::milliseconds answerDelay(2000);
    SlowSecretService slow(answerDelay);
    ASSERT_TRUE(slow.isReady());
    const SlowKeychainInUse inUse(slow);
    SettingsKeychain *keychain = inUse.notes.get();

    // Each step as a user takes it, with the window drawn in between.
    WindowGapProbe probe;
    AIModelPage *page = openPage();
    ASSERT_NE(page, nullptr);
    QPushButton *remove = page->findChild<QPushButton *>(QStringLiteral("removeKey"));
    QPushButton *save = page->findChild<QPushButton *>(QStringLiteral("saveKey"));
    QLineEdit *field = page->findChild<SecretField *>(QStringLiteral("apiKeyField"))->lineEdit();
    // The slow keychain holds no key yet; its answer arrives later.
    ASSERT_TRUE(waitUntil([&] { return appSettings().keys().isKnown() && !appSettings().keys().isReading(); },
                          30000));
    EXPECT_FALSE(remove->isVisibleTo(page));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("keyCount"))->text(), QStringLiteral("0 of 15"));

    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("sk-slow-7777"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(remove->isVisibleTo(page)) << "shown once the keychain has answered";
    // Straight back to the chat, while the keychain still works on the key.
    ASSERT_TRUE(backToChat());
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent say hello")));

    // The key's state on the page, once the keychain has answered.
    ASSERT_TRUE(waitUntil([&] { return remove->isVisibleTo(page); }, 30000));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("keyCount"))->text(), QStringLiteral("1 of 15"));
    EXPECT_FALSE(page->findChild<QLabel *>(QStringLiteral("keyFailure"))->isVisibleTo(page));

    // That no call reached the keychain from the window's thread is checked
    // exactly below.
    EXPECT_LT(probe.longestMs(), slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    // The line the user sent after saving used the key saved.
    const QList<QJsonObject> configures = runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("configure"));
    ASSERT_FALSE(configures.isEmpty());
    EXPECT_EQ(decoded(configures.last().value(QStringLiteral("args")).toArray().at(2)), QStringLiteral("sk-slow-7777"));
}

// Saving an MCP server with a token and deleting it again, through the
// sheet and the list, while the keychain takes two seconds for every answer.
TEST_F(SlowKeychainInApp, a_slow_keychain_never_holds_the_window_while_an_mcp_server_is_saved_and_deleted)
{
    ASSERT_NE(openScreen(), nullptr);
    MacRootView *root = window->contentView()->rootView();
    MCPStore &servers = app->services().mcpServers();
    const auto openPage = [&]() -> MCPConnectionsView * {
        QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:settings")), Qt::LeftButton);
        auto *settings = qobject_cast<SettingsView *>(root->currentContent());
        if (!settings || !waitUntil([&] { return settings->isVisible(); }))
            return nullptr;
        settings->row(SettingsPageId::connections)->click();
        settings->row(SettingsPageId::mcp)->click();
        auto *page = qobject_cast<MCPConnectionsView *>(settings->currentPage());
        if (!page || !waitUntil([&] { return page->isVisible(); }))
            return nullptr;
        return page;
    };
    MCPConnectionsView *page = openPage();
    ASSERT_NE(page, nullptr);
    // The sheet's first showing loads its styles: not what is measured.
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->editor() && page->editor()->isVisible(); }));
    page->editor()->reject();
    ASSERT_TRUE(waitUntil([&] { return page->editor() == nullptr; }));

    SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    const SlowKeychainInUse inUse(slow);
    SettingsKeychain *keychain = inUse.notes.get();

    WindowGapProbe probe;
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    MCPServerEditor *editor = page->editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->findChild<QLineEdit *>(QStringLiteral("aliasField")), QStringLiteral("linear"));
    QTest::keyClicks(editor->findChild<QLineEdit *>(QStringLiteral("urlField")),
                     QStringLiteral("https://mcp.linear.example/mcp"));
    QTest::keyClicks(editor->findChild<SecretField *>(QStringLiteral("tokenField"))->lineEdit(),
                     QStringLiteral("lin-slow-7"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // The sheet closes once the keychain has kept the token.
    ASSERT_TRUE(waitUntil([&] { return page->editor() == nullptr && page->rows().size() == 1; }, 30000));
    EXPECT_TRUE(page->rows().at(0)->showsKeyMark());
    const QString id = servers.servers().at(0).id;

    page->rows().at(0)->setFocus();
    QTest::keyClick(page->rows().at(0), Qt::Key_Delete);
    EXPECT_TRUE(servers.servers().isEmpty());
    // The removal runs on the secret writer while the window goes on; a
    // write queued behind it finishes after it.
    const QFuture<SecretWrite> behind = storeSecretLater(QString(), QStringLiteral("__after_mcp_removal"));
    ASSERT_TRUE(waitUntil([&] { return behind.isFinished(); }, 30000));

    EXPECT_LT(probe.longestMs(), slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_EQ(readSecret(MCPStore::tokenKey(id)), std::nullopt);
}

// Adding an SSH host with its password and deleting it again, while the
// keychain takes two seconds for every answer.
TEST_F(SlowKeychainInApp, a_slow_keychain_never_holds_the_window_while_an_ssh_host_is_saved_and_deleted)
{
    ASSERT_NE(openScreen(), nullptr);
    MacRootView *root = window->contentView()->rootView();
    SSHHostStore &hosts = app->services().sshHosts();
    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:settings")), Qt::LeftButton);
    auto *settings = qobject_cast<SettingsView *>(root->currentContent());
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings->isVisible(); }));
    settings->row(SettingsPageId::connections)->click();
    settings->row(SettingsPageId::sshHosts)->click();
    auto *page = qobject_cast<SSHHostsView *>(settings->currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
    // The sheet's first showing loads its styles: not what is measured.
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->editor() && page->editor()->isVisible(); }));
    page->editor()->reject();
    ASSERT_TRUE(waitUntil([&] { return page->editor() == nullptr; }));

    SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    const SlowKeychainInUse inUse(slow);
    SettingsKeychain *keychain = inUse.notes.get();

    WindowGapProbe probe;
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    SSHHostEditor *editor = page->editor();
    ASSERT_NE(editor, nullptr);
    const auto type = [&](const char *name, const QString &text) {
        QTest::keyClicks(editor->findChild<QLineEdit *>(QString::fromLatin1(name)), text);
    };
    type("aliasField", QStringLiteral("vps"));
    type("hostField", QStringLiteral("127.0.0.1"));
    type("usernameField", QStringLiteral("builder"));
    type("passwordField", QStringLiteral("pw-slow-42"));
    auto *save = editor->findChild<QPushButton *>(QStringLiteral("saveButton"));
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->editor() == nullptr && page->rows().size() == 1; }));
    EXPECT_TRUE(page->rows().at(0)->showsKeyMark());
    const SSHHostConfig saved = hosts.hosts().at(0);

    page->rows().at(0)->setFocus();
    QTest::keyClick(page->rows().at(0), Qt::Key_Delete);
    EXPECT_TRUE(hosts.hosts().isEmpty());
    // Both writes run on the secret writer while the window goes on; a write
    // queued behind them finishes after them.
    const QFuture<SecretWrite> behind = storeSecretLater(QString(), QStringLiteral("__after_ssh_removal"));
    ASSERT_TRUE(waitUntil([&] { return behind.isFinished(); }, 30000));

    EXPECT_LT(probe.longestMs(), slow.longestWindowGapMs()) << "the window's longest gap, in ms";
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    EXPECT_EQ(readSecret(SSHHostStore::sshSecretAccount(saved.id)), std::nullopt);
}

} // namespace
} // namespace vantle::test
