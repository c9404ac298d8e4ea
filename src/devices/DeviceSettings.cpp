/*
 * Maps each setting to its key in the defaults and signals real changes. Nothing is cached here,
 * so a getter called from a change signal reads the value just written.
 */
#include "devices/DeviceSettings.h"

#include "config/SettingsTable.h"

namespace {

// Stores `value`; true when it differs from what was stored.
bool store(UserDefaults &defaults, const SettingKey<QString> &setting, const QString &value)
{
    // The comparison has to come before the write, or both sides would already be equal. The write
    // itself happens in either case; only the caller's signal depends on the result, which keeps
    // two pages that set each other's value from signalling forever.
    const bool changed = setting.value(defaults) != value;
    setting.write(defaults, value);
    return changed;
}

} // namespace

QString DeviceSettings::projectPathOverride() const
{
    return SettingsTable::iosProjectPath.value(m_defaults);
}

void DeviceSettings::setProjectPathOverride(const QString &folder)
{
    if (store(m_defaults, SettingsTable::iosProjectPath, folder))
        emit projectPathOverrideChanged();
}

QString DeviceSettings::teamID() const
{
    return SettingsTable::iosTeamID.value(m_defaults);
}

void DeviceSettings::setTeamID(const QString &team)
{
    if (store(m_defaults, SettingsTable::iosTeamID, team))
        emit teamIDChanged();
}

QString DeviceSettings::simulatorID() const
{
    return SettingsTable::simulatorID.value(m_defaults);
}

void DeviceSettings::setSimulatorID(const QString &udid)
{
    if (store(m_defaults, SettingsTable::simulatorID, udid))
        emit simulatorIDChanged();
}

QString DeviceSettings::devicesTab() const
{
    return SettingsTable::devicesTab.value(m_defaults);
}

void DeviceSettings::setDevicesTab(const QString &tab)
{
    if (store(m_defaults, SettingsTable::devicesTab, tab))
        emit devicesTabChanged();
}
