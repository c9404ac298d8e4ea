#include "app/AppSettingsPages.h"

SettingsDestinations appSettingsPages()
{
    SettingsDestinations pages;
    // Until a subsystem registers its page here, its row opens a placeholder
    // and its status reads as an empty store's would.
    return pages;
}
