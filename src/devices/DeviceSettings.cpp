#include "devices/DeviceSettings.h"

#include "core/Setting.h"

namespace {

QString stored(const char *key)
{
    return SettingStorage::read(key).toString();
}

// Stores `value`; true when it differs from what was stored.
bool store(const char *key, const QString &value)
{
    const bool changed = stored(key) != value;
    SettingStorage::write(key, value);
    return changed;
}

} // namespace

QString DeviceSettings::projectPathOverride() const
{
    return stored(ProjectPathKey);
}

void DeviceSettings::setProjectPathOverride(const QString &folder)
{
    if (store(ProjectPathKey, folder))
        emit projectPathOverrideChanged();
}

QString DeviceSettings::teamID() const
{
    return stored(TeamIDKey);
}

void DeviceSettings::setTeamID(const QString &team)
{
    if (store(TeamIDKey, team))
        emit teamIDChanged();
}

QString DeviceSettings::simulatorID() const
{
    return stored(SimulatorIDKey);
}

void DeviceSettings::setSimulatorID(const QString &udid)
{
    if (store(SimulatorIDKey, udid))
        emit simulatorIDChanged();
}

QString DeviceSettings::devicesTab() const
{
    return stored(DevicesTabKey);
}

void DeviceSettings::setDevicesTab(const QString &tab)
{
    if (store(DevicesTabKey, tab))
        emit devicesTabChanged();
}
