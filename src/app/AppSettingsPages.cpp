#include "app/AppSettingsPages.h"

#include "diagnostics/HelpEntry.h"
#include "diagnostics/HelpPage.h"
#include "settings/AIModelPage.h"
#include "settings/LegalView.h"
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
    pages.setPage(SettingsPageId::privacyPolicy,
                  [](SettingsPageContext &c) -> QWidget * { return new LegalView(c.theme, LegalDocument::privacy); });
    pages.setPage(SettingsPageId::termsOfUse,
                  [](SettingsPageContext &c) -> QWidget * { return new LegalView(c.theme, LegalDocument::terms); });
    // The local model servers' help: the catalogue opened on their entry.
    pages.setHelpPage([](const QString &topic) { return HelpPage::html(HelpEntry::all(), topic); });
    return pages;
}
