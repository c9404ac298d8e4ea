#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "app/AppSettingsPages.h"
#include "chrome/SettingsRow.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "config/SettingsStore.h"
#include "settings/AIModelPage.h"
#include "settings/SettingsView.h"
#include "settings/UsagePage.h"
#include "support/TestServices.h"
#include "theme/ThemeStore.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

TEST(AppSettingsPagesTest, the_ai_model_and_usage_rows_open_their_pages)
{
    ThemeStore themeStore(AccountScope::shared());
    vantle::test::TestSettings stored;
    UsageStore usage;
    // The usage page follows the program's open project.
    vantle::test::TestServices services;
    AccountStore account;
    SettingsView view(stored.settings, themeStore, usage, account, appSettingsPages(nullptr, &services));
    view.open(SettingsPageId::aiModel);
    EXPECT_NE(qobject_cast<AIModelPage *>(view.currentPage()), nullptr);
    view.pop();
    view.open(SettingsPageId::usage);
    EXPECT_NE(qobject_cast<UsagePage *>(view.currentPage()), nullptr);
}

TEST(AppSettingsPagesTest, the_laptop_row_says_how_the_laptop_is_connected)
{
    ThemeStore themeStore(AccountScope::shared());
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

    UsageStore usage;
    // The list shows what the laptop page changed once it is back.
    vantle::test::TestServices services;
    AccountStore account;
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
