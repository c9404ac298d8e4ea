/*
 * Checks the page table from appSettingsPages as the settings window uses it: which page an id
 * opens, and what status text a row shows beside its name. The tests build their own stores and
 * hand them to a SettingsView, then change the relay session, the keychain or the SSH host list
 * and read the status again. The relay session, the defaults and the keychains are reached through
 * free functions and statics, not through those local stores. Tests that change them therefore
 * bring them to a known state before they check anything.
 */
#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "app/AppSettingsPages.h"
#include "bridges/SSHHostStore.h"
#include "chrome/SettingsRow.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "settings/AIModelPage.h"
#include "settings/SettingsView.h"
#include "settings/UsagePage.h"
#include "support/SettingsKeychain.h"
#include "support/SlowSecretService.h"
#include "support/TestServices.h"
#include "support/Wait.h"
#include "support/WindowGapProbe.h"
#include "theme/ThemeStore.h"
#include "support/TestSettings.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>

TEST(AppSettingsPagesTest, the_ai_model_and_usage_rows_open_their_pages)
{
    AccountScope accountScope;
    ThemeStore themeStore(accountScope);
    vantle::test::TestSettings stored;
    UsageStore usage{accountScope};
    // The usage page follows the program's open project.
    vantle::test::TestServices services;
    AccountStore account{accountScope};
    SettingsView view(stored.settings, themeStore, usage, account, appSettingsPages(nullptr, &services));
    view.open(SettingsPageId::aiModel);
    EXPECT_NE(qobject_cast<AIModelPage *>(view.currentPage()), nullptr);
    view.pop();
    view.open(SettingsPageId::usage);
    EXPECT_NE(qobject_cast<UsagePage *>(view.currentPage()), nullptr);
}

TEST(AppSettingsPagesTest, the_laptop_row_says_how_the_laptop_is_connected)
{
    AccountScope accountScope;
    ThemeStore themeStore(accountScope);
    vantle::test::TestSettings stored;
    // The status reads state shared by the process, so the relay session and the picked host are
    // both cleared before the first check.
    disconnectRemote();
    clearRelaySession();
    const SettingsDestinations pages = appSettingsPages();
    // One status object is kept for all three checks. Its text must be worked out at each call:
    // Off, then Pick host once a session is saved, then the host's name once one is selected.
    const SettingsDestinations::Status status = pages.status(SettingsPageId::remoteLaptop);
    EXPECT_EQ(status.text(), QStringLiteral("Off"));
    EXPECT_FALSE(status.highlighted());

    ASSERT_TRUE(saveRelaySession(QStringLiteral("https://relay.example.org"), QStringLiteral("ann@example.org"),
                                 QStringLiteral("t.sig")));
    EXPECT_EQ(status.text(), QStringLiteral("Pick host"));
    selectRelayHost(QStringLiteral("H1"), QStringLiteral("Ann's laptop"), std::nullopt);
    EXPECT_EQ(status.text(), QStringLiteral("Ann's laptop"));
    EXPECT_TRUE(status.highlighted());

    UsageStore usage{accountScope};
    // The list shows what the laptop page changed once it is back.
    vantle::test::TestServices services;
    AccountStore account{accountScope};
    SettingsView view(stored.settings, themeStore, usage, account, appSettingsPages(nullptr, &services));
    // The row is looked up at each call and not kept, since opening and popping pages may change
    // what the list holds. With no row the empty string fails the comparison instead of crashing
    // the test.
    const auto shown = [&view] {
        const SettingsRow *row = view.row(SettingsPageId::remoteLaptop);
        return row ? row->status() : QString();
    };
    view.open(SettingsPageId::connections);
    EXPECT_EQ(shown(), QStringLiteral("Ann's laptop"));
    view.open(SettingsPageId::remoteLaptop);
    // The connection is dropped while the laptop page covers the list, so the Off below can only
    // appear if the list reads its status again on the way back.
    disconnectRemote();
    clearRelaySession();
    view.pop();
    EXPECT_EQ(shown(), QStringLiteral("Off"));
}

// The settings list opens at once while the keychain takes two seconds for
// every answer, and its laptop row then says what the keychain held: a relay
// laptop whose token is gone is not connected.
TEST(AppSettingsPagesTest, a_slow_keychain_never_holds_the_window_while_the_laptop_row_shows)
{
    AccountScope accountScope;
    ThemeStore themeStore(accountScope);
    vantle::test::TestSettings stored;
    UsageStore usage{accountScope};
    vantle::test::TestServices services;
    vantle::test::SlowSecretService slow(std::chrono::milliseconds(2000));
    ASSERT_TRUE(slow.isReady());
    // The test keeps its own share of the keychain, because it asks it later which thread the
    // reads ran on.
    auto keychain = std::make_shared<SettingsKeychain>(slow.keychain());
    SecretStore::setKeychainsForTesting(keychain, nullptr);
    // Locals are destroyed in reverse order, so this guard runs while the slow service still
    // exists. Pending writes are finished first, so that they do not land in the keychain put back
    // afterwards.
    const auto restore = qScopeGuard([] {
        finishPendingSecretWrites();
        SecretStore::setKeychainsForTesting(nullptr, nullptr);
        UserDefaults::standard().remove(QStringLiteral("relay.url"));
        disconnectRemote();
    });
    const struct
    {
        bool tokenKept;
        const char *shown;
    } cases[] = {{true, "Ann's laptop"}, {false, "Off"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.tokenKept) {
            ASSERT_TRUE(saveRelaySession(QStringLiteral("https://relay.example.org"), QStringLiteral("ann@example.org"),
                                         QStringLiteral("t.sig")));
        } else {
            // The address and the picked host stay while the token is deleted. A row that looked
            // at those two alone would still name the laptop, so Off shows that the token was
            // asked for.
            ASSERT_TRUE(deleteSecret(QStringLiteral("relay.token")));
            UserDefaults::standard().setValue(QStringLiteral("relay.url"), QStringLiteral("https://relay.example.org"));
        }
        selectRelayHost(QStringLiteral("H1"), QStringLiteral("Ann's laptop"), std::nullopt);
        AccountStore account{accountScope};
        // The account's own read of the token, wherever it ran.
        ASSERT_TRUE(vantle::test::waitUntil(
            [&] { return keychain->readsElsewhere().size() + keychain->readsOnWindowThread().size() > 0; }, 30000));
        // Reads made by the account store are dropped here, so those counted below come after the
        // settings view is built.
        keychain->clearReads();

        // The probe starts just before the view is built, so the measured gap covers both building
        // the view and opening the list.
        vantle::test::WindowGapProbe probe;
        SettingsView view(stored.settings, themeStore, usage, account, appSettingsPages(nullptr, &services));
        view.open(SettingsPageId::connections);
        ASSERT_TRUE(vantle::test::waitUntil(
            [&] { return keychain->readsElsewhere().size() + keychain->readsOnWindowThread().size() > 0; }, 30000));
        const SettingsRow *row = view.row(SettingsPageId::remoteLaptop);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(vantle::test::waitUntil([&] { return row->status() == QString::fromUtf8(c.shown); }, 30000));

        EXPECT_LT(probe.longestMs(), slow.longestWindowGapMs()) << "the window's longest gap, in ms";
        // The wait above has already seen at least one read, so an empty list here means that the
        // reads ran on another thread, not that none took place.
        EXPECT_EQ(keychain->readsOnWindowThread(), QStringList());
    }
}

TEST(AppSettingsPagesTest, the_ssh_row_counts_the_hosts_switched_on_and_follows_the_store)
{
    // Removes the stored host list, before the store is made so that it starts empty, and again at
    // the end so that the two hosts do not stay behind.
    const auto forget = [] { scopedDefaults().remove(QString::fromLatin1(SSHHostStore::kList)); };
    forget();
    AccountScope scope;
    SSHHostStore hosts(scope);
    for (const char *alias : {"build", "lab"}) {
        SSHHostConfig host;
        // The id is the alias in capitals, so build gets the id BUILD and the address
        // build.example.org. The calls to setEnabled below go by the id.
        host.id = QString::fromLatin1(alias).toUpper();
        host.alias = QString::fromLatin1(alias);
        host.host = host.alias + QStringLiteral(".example.org");
        hosts.upsert(host, std::nullopt);
    }
    const SettingsDestinations::Status status = sshHostsStatus(hosts);
    QObject context;
    int refreshes = 0;
    status.watch(&context, [&refreshes] { ++refreshes; });
    EXPECT_EQ(status.text(), QStringLiteral("2 hosts"));
    EXPECT_TRUE(status.highlighted());

    hosts.setEnabled(QStringLiteral("BUILD"), false);
    // The check asks for at least one refresh and leaves open how many one change may cause.
    EXPECT_GT(refreshes, 0);
    EXPECT_EQ(status.text(), QStringLiteral("1 host"));
    // With both hosts off the text is a word, not a zero count, and the highlight goes too, though
    // both hosts are still in the store.
    hosts.setEnabled(QStringLiteral("LAB"), false);
    EXPECT_EQ(status.text(), QStringLiteral("None"));
    EXPECT_FALSE(status.highlighted());
    forget();
}
