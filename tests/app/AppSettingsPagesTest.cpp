#include "app/AppSettingsPages.h"
#include "core/AccountStore.h"
#include "core/SettingsStore.h"
#include "core/ThemeStore.h"
#include "core/UsageStore.h"
#include "settings/AIModelPage.h"
#include "settings/SettingsView.h"
#include "settings/UsagePage.h"

#include <gtest/gtest.h>

TEST(AppSettingsPagesTest, the_ai_model_and_usage_rows_open_their_pages)
{
    SettingsView view(SettingsStore::shared(), ThemeStore::shared(), UsageStore::shared(), AccountStore::shared(),
                      appSettingsPages());
    view.open(SettingsPageId::aiModel);
    EXPECT_NE(qobject_cast<AIModelPage *>(view.currentPage()), nullptr);
    view.pop();
    view.open(SettingsPageId::usage);
    EXPECT_NE(qobject_cast<UsagePage *>(view.currentPage()), nullptr);
}
