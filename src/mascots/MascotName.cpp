/*
 * Looks the name up from the current setting on each call.
 */
#include "mascots/MascotName.h"

#include "config/SettingsStore.h"

QString mascotDisplayName(const SettingsStore &settings)
{
    return SettingsStore::avatarStyleDisplayName(settings.avatarStyle());
}
