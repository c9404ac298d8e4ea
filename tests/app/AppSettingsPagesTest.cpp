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
#include "support/TestServices.h"
#include "theme/ThemeStore.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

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
    disconnectRemote();
    clearRelaySession();
    const SettingsDestinations pages = appSettingsPages();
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
    const auto shown = [&view] {
        const SettingsRow *row = view.row(SettingsPageId::remoteLaptop);
        return row ? row->status() : QString();
    };
    view.open(SettingsPageId::connections);
    EXPECT_EQ(shown(), QStringLiteral("Ann's laptop"));
    view.open(SettingsPageId::remoteLaptop);
    disconnectRemote();
    clearRelaySession();
    view.pop();
    EXPECT_EQ(shown(), QStringLiteral("Off"));
}

TEST(AppSettingsPagesTest, the_ssh_row_counts_the_hosts_switched_on_and_follows_the_store)
{
    const auto forget = [] { scopedDefaults().remove(QString::fromLatin1(SSHHostStore::kList)); };
    forget();
    AccountScope scope;
    SSHHostStore hosts(scope);
    for (const char *alias : {"build", "lab"}) {
        SSHHostConfig host;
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
    EXPECT_GT(refreshes, 0);
    EXPECT_EQ(status.text(), QStringLiteral("1 host"));
    hosts.setEnabled(QStringLiteral("LAB"), false);
    EXPECT_EQ(status.text(), QStringLiteral("None"));
    EXPECT_FALSE(status.highlighted());
    forget();
}
