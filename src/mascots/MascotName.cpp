#include "mascots/MascotName.h"

#include "config/SettingsStore.h"

QString mascotDisplayName()
{
    return SettingsStore::avatarStyleDisplayName(SettingsStore::shared().avatarStyle());
}
