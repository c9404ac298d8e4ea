#include "devices/DeviceSettings.h"

#include "config/SettingsTable.h"

namespace {

// Stores `value`; true when it differs from what was stored.
bool store(const SettingKey<QString> &setting, const QString &value)
{
    const bool changed = setting.value() != value;
    setting.write(value);
    return changed;
}

} // namespace

QString DeviceSettings::projectPathOverride() const
{
    return SettingsTable::iosProjectPath.value();
}

void DeviceSettings::setProjectPathOverride(const QString &folder)
{
    if (store(SettingsTable::iosProjectPath, folder))
        emit projectPathOverrideChanged();
}

QString DeviceSettings::teamID() const
{
    return SettingsTable::iosTeamID.value();
}

void DeviceSettings::setTeamID(const QString &team)
{
    if (store(SettingsTable::iosTeamID, team))
        emit teamIDChanged();
}

QString DeviceSettings::simulatorID() const
{
    return SettingsTable::simulatorID.value();
}

void DeviceSettings::setSimulatorID(const QString &udid)
{
    if (store(SettingsTable::simulatorID, udid))
        emit simulatorIDChanged();
}

QString DeviceSettings::devicesTab() const
{
    return SettingsTable::devicesTab.value();
}

void DeviceSettings::setDevicesTab(const QString &tab)
{
    if (store(SettingsTable::devicesTab, tab))
        emit devicesTabChanged();
}
