#pragma once

#include "devices/IOSDevice.h"
#include "devices/LineBuffer.h"
#include "devices/ToolRunner.h"
#include "devices/XcodeProject.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class DeviceSettings;

// The screen model behind the phone list: lists the connected iPhones and
// deploys the iOS project to one of them (build with automatic provisioning,
// install, launch) while `log` shows what the tools print. Each page makes
// its own; the project folder and the signing team are shared settings.
// Main thread only; the tools run on workers, and a result that arrives
// after the model is gone is dropped.
class DevicesModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<IOSDevice> devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString deployingUDID READ deployingUDID NOTIFY deployingUDIDChanged)
    Q_PROPERTY(QString log READ log NOTIFY logChanged)
    Q_PROPERTY(QString projectPathOverride READ projectPathOverride WRITE setProjectPathOverride NOTIFY
                   projectPathOverrideChanged)
    Q_PROPERTY(QString projectPath READ projectPath NOTIFY projectPathOverrideChanged)
    Q_PROPERTY(QString teamID READ teamID WRITE setTeamID NOTIFY teamIDChanged)
    Q_PROPERTY(QString signingHelpProject READ signingHelpProject NOTIFY signingHelpProjectChanged)

public:
    // Build output that means the signing setup is missing, tested in this
    // order, in any letter case.
    static const QStringList &signingFailurePhrases();

    DevicesModel(ToolRunner &runner, DeviceSettings &settings, QObject *parent = nullptr);

    QList<IOSDevice> devices() const { return m_devices; }
    bool loading() const { return m_loading; }
    // The phone a deployment is running for; empty when none runs.
    QString deployingUDID() const { return m_deployingUDID; }
    QString log() const { return m_log; }
    QString projectPathOverride() const;
    void setProjectPathOverride(const QString &folder);
    // The chosen folder, else the current project root.
    QString projectPath() const;
    QString teamID() const;
    void setTeamID(const QString &team);
    // The container whose build failed for lack of signing; empty when none.
    QString signingHelpProject() const { return m_signingHelpProject; }

    // Starts a listing; returns at once.
    void refresh();
    // Starts a deployment; does nothing without an Xcode project in
    // projectPath() or while a deployment runs.
    void buildAndInstall(const IOSDevice &device);

signals:
    void devicesChanged();
    void loadingChanged();
    void deployingUDIDChanged();
    void logChanged();
    void projectPathOverrideChanged();
    void teamIDChanged();
    void signingHelpProjectChanged();
    // A listing published its result.
    void refreshFinished();
    // A deployment reached one of its ends.
    void deploymentFinished();

private:
    QCoro::Task<> list();
    QCoro::Task<> deploy(XcodeContainer container, IOSDevice device);
    // Runs a tool unbounded; its output goes to the log as it arrives and,
    // when given, into `collected`.
    QCoro::Task<int> streamToLog(QStringList arguments, std::shared_ptr<LineBuffer> collected = {});
    void setLoading(bool loading);
    void setDeployingUDID(const QString &udid);
    void setSigningHelpProject(const QString &container);
    void setLog(const QString &text);
    void appendLog(const QString &text);
    // Moves tool output that arrived on a worker into the log.
    void drainPendingLog();
    void endDeployment(const QString &lastLine);

    ToolRunner &m_runner;
    DeviceSettings &m_settings;
    QList<IOSDevice> m_devices;
    bool m_loading = false;
    QString m_deployingUDID;
    QString m_log;
    QString m_signingHelpProject;
    std::shared_ptr<LineBuffer> m_pendingLog = std::make_shared<LineBuffer>();
};
