#pragma once

#include <QObject>
#include <QString>

class UserDefaults;

// The four settings the devices pages share, in the standard defaults: the
// iOS project folder the user chose, the signing team, the chosen simulator
// and the devices panel's page. Every phone and
// simulator page sees the others' changes, and the new-project form shares
// the team. Read from the defaults at every call; main thread only for writes.
class DeviceSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString projectPathOverride READ projectPathOverride WRITE setProjectPathOverride NOTIFY
                   projectPathOverrideChanged)
    Q_PROPERTY(QString teamID READ teamID WRITE setTeamID NOTIFY teamIDChanged)
    Q_PROPERTY(QString simulatorID READ simulatorID WRITE setSimulatorID NOTIFY simulatorIDChanged)
    Q_PROPERTY(QString devicesTab READ devicesTab WRITE setDevicesTab NOTIFY devicesTabChanged)

public:
    // The program's one instance is made by the composition root over its
    // standard defaults (which outlive it) and handed to every devices page.
    explicit DeviceSettings(UserDefaults &defaults)
        : m_defaults(defaults)
    {
    }

    // Empty: the current project.
    QString projectPathOverride() const;
    void setProjectPathOverride(const QString &folder);
    // Empty: no team stored.
    QString teamID() const;
    void setTeamID(const QString &team);
    // The chosen simulator's UDID; empty when none was chosen.
    QString simulatorID() const;
    void setSimulatorID(const QString &udid);
    // The devices panel's page; empty for the simulator page.
    QString devicesTab() const;
    void setDevicesTab(const QString &tab);

signals:
    void projectPathOverrideChanged();
    void teamIDChanged();
    void simulatorIDChanged();
    void devicesTabChanged();

private:
    UserDefaults &m_defaults;
};
