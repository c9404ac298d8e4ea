#include "app/AppSettingsPages.h"

#include "settings/AIModelPage.h"
#include "settings/UsagePage.h"

SettingsDestinations appSettingsPages()
{
    SettingsDestinations pages;
    // Until a subsystem registers its page here, its row opens a placeholder
    // and its status reads as an empty store's would.
    pages.setPage(SettingsPageId::aiModel,
                  [](SettingsPageContext &c) -> QWidget * { return new AIModelPage(c.settings, c.actions, c.theme); });
    pages.setPage(SettingsPageId::usage,
                  [](SettingsPageContext &c) -> QWidget * { return new UsagePage(c.settings, c.theme); });
    return pages;
}
