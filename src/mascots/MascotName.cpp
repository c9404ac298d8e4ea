#include "mascots/MascotName.h"

#include "core/SettingsStore.h"

QString mascotDisplayName()
{
    return SettingsStore::avatarStyleDisplayName(SettingsStore::shared().avatarStyle());
}
