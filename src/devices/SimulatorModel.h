#pragma once

#include "devices/LineBuffer.h"
#include "devices/Simulator.h"
#include "devices/ToolRunner.h"
#include "devices/XcodeProject.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class DeviceSettings;
class DevicesModel;

// The one driver of the simulators: lists them by runtime, boots and shuts
// them down, mirrors the chosen one's screen (a screenshot every half
// second), saves screenshots and recordings into the project, switches the
// appearance, sends input through idb and builds and runs the project on
// it, keeping an activity log. Made once by the composition root; main
// thread only; the tools run on workers and hand their results back here.
class SimulatorModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<Simulator> sims READ sims NOTIFY simsChanged)
    Q_PROPERTY(QImage frame READ frame NOTIFY frameChanged)
    Q_PROPERTY(QString busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString log READ log NOTIFY logChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(QString idbPath READ idbPath NOTIFY idbPathChanged)
    Q_PROPERTY(QSizeF screenPoints READ screenPoints NOTIFY screenPointsChanged)

public:
    static constexpr int GrabIntervalMs = 500;
    static constexpr double SwipeSeconds = 0.25;
    static constexpr auto Building = "Building";

    SimulatorModel(ToolRunner &runner, DeviceSettings &settings, QObject *parent = nullptr);
    ~SimulatorModel() override;

    // The runner its tools go through and the settings every devices page
    // shares; the device pages beside it use the same.
    ToolRunner &runner() const { return m_runner; }
    DeviceSettings &settings() const { return m_settings; }

    QList<Simulator> sims() const { return m_sims; }
    // Null when there is no screen to show.
    QImage frame() const { return m_frame; }
    // "Building" while Build & Run works; empty when idle.
    QString busy() const { return m_busy; }
    QString log() const { return m_log; }
    bool dark() const { return m_dark; }
    bool recording() const { return m_recording; }
    // Empty while idb has not been found.
    QString idbPath() const { return m_idbPath; }
    // Empty while the screen's size in points is unknown.
    QSizeF screenPoints() const { return m_screenPoints; }

    QList<RuntimeGroup> runtimeGroups() const { return groupByRuntime(m_sims); }
    // The stored choice when listed, else the first of the first group.
    std::optional<Simulator> selectedSimulator() const;
    bool canInteract() const;
    bool isGrabbing() const { return m_grabbing; }
    bool isPolling() const { return m_poller.isActive(); }

    // A new capture path under the project's "screenshots" folder; none (and a
    // ❌ line) when that is not a real folder inside the project.
    std::optional<QString> simulatorCapturePath(const QString &extension);

    void refresh();
    void updatePolling();
    void grabScreen();
    void boot();
    void shutdown();
    void toggleAppearance();
    void saveScreenshot();
    void toggleRecording();
    void openInSimulatorApp();
    // Appends to the log; any thread may call it.
    void appendLog(const QString &text);

    void locateIdb();
    void loadScreenPoints();
    void tap(double x, double y);
    void swipe(double x1, double y1, double x2, double y2, double seconds = SwipeSeconds);
    void typeText(const QString &text);
    // Presses Home on `udid` through the idb at `idb`; completes once idb has
    // finished. The caller's task runs it, so the window's thread never waits.
    QCoro::Task<> pressHome(QString idb, QString udid);
    // Drops the shown screen until the next grab.
    void clearFrame() { setFrame({}); }

    // Builds the project of `devices` for the chosen simulator, installs and launches it.
    void buildAndRun(const DevicesModel &devices);

signals:
    void simsChanged();
    void frameChanged();
    void busyChanged();
    void logChanged();
    void darkChanged();
    void recordingChanged();
    void idbPathChanged();
    void screenPointsChanged();
    // A listing published its result.
    void refreshFinished();
    // A grab ended, with or without a new frame.
    void grabFinished();
    // A simctl command ended (before the listing it starts).
    void commandFinished();
    // Build & Run reached one of its ends.
    void buildFinished();

private:
    QCoro::Task<> list();
    QCoro::Task<> grab(QString udid);
    // Runs "simctl <arguments>", logs its output, then lists again. A
    // non-zero exit adds `failureLine` with the status, when given.
    QCoro::Task<> runSimctl(QStringList arguments, QString failureLine = {});
    QCoro::Task<> describe(QString idb, QString udid);
    QCoro::Task<> build(XcodeContainer container, Simulator simulator);
    QCoro::Task<int> streamToLog(QStringList arguments);
    // Runs idb in the background; what it prints is ignored.
    void runIdb(const QStringList &arguments);
    void logLine(const QString &message);
    void setLog(const QString &text);
    void drainPendingLog();
    void endBuild(const QString &lastLine);
    void stopRecorder();
    void setFrame(const QImage &frame);
    void setBusy(const QString &busy);
    void setDark(bool dark);
    void setRecording(bool recording);
    void setScreenPoints(QSizeF points);
    QString selectedID() const;

    ToolRunner &m_runner;
    DeviceSettings &m_settings;
    QList<Simulator> m_sims;
    QImage m_frame;
    QString m_busy;
    QString m_log;
    bool m_dark = false;
    bool m_recording = false;
    QString m_idbPath;
    QSizeF m_screenPoints;
    QTimer m_poller;
    bool m_grabbing = false;
    QPointer<QProcess> m_recorder;
    std::shared_ptr<LineBuffer> m_pendingLog = std::make_shared<LineBuffer>();
};
