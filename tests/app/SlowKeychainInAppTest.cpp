#include "InAppTest.h"
#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "chrome/SecretField.h"
#include "chrome/SettingsRow.h"
#include "config/SettingsStore.h"
#include "settings/AIModelPage.h"
#include "settings/SettingsView.h"
#include "support/SettingsKeychain.h"
#include "support/SlowSecretService.h"
#include "support/WindowGapProbe.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

#include <chrono>
#include <cstdio>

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
    // Notes which reads the window's thread made itself.
    auto keychain = std::make_shared<SettingsKeychain>(slow.keychain());
    SecretStore::setKeychainsForTesting(keychain, nullptr);
    const auto restore = qScopeGuard([] { SecretStore::setKeychainsForTesting(nullptr, nullptr); });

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

    // A wait on the keychain is a gap of two seconds at least; what the
    // window does itself on a loaded machine stays well under a quarter of it.
    // That no call reached the keychain from the window's thread is checked
    // exactly below.
    std::printf("the window's longest gap: %.1f ms\n", probe.longestMs());
    EXPECT_LT(probe.longestMs(), answerDelay.count() / 4.0) << "the window's longest gap, in ms";
    EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    // The line the user sent after saving used the key saved.
    const QList<QJsonObject> configures = runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("configure"));
    ASSERT_FALSE(configures.isEmpty());
    EXPECT_EQ(decoded(configures.last().value(QStringLiteral("args")).toArray().at(2)), QStringLiteral("sk-slow-7777"));
}

} // namespace
} // namespace vantle::test
