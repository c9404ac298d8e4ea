#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class SettingsStore;
class VoiceInput;
class VoiceOutput;

// Hands-free dictation: keeps dictation running while the program is in
// front, nothing else is going on and the agent is silent, and switches it
// off after a quiet spell. Checked every 4 seconds. Main thread only.
class AlwaysListening : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    static constexpr int TickMilliseconds = 4000;

    // The settings, input and output outlive the watchdog.
    AlwaysListening(const SettingsStore &settings, VoiceInput &input, VoiceOutput &output, Clock now = {},
                    QObject *parent = nullptr);

    void setIsBusy(std::function<bool()> isBusy);
    void start();
    // Stops the timer (the screen went away).
    void stopTimer();
    bool isRunning() const { return m_timer.isActive(); }
    void setForeground(bool active);
    void tick();

    bool suspended() const { return m_suspended; }
    void setSuspended(bool suspended) { m_suspended = suspended; }
    QDateTime lastHeard() const { return m_lastHeard; }
    void markHeard() { m_lastHeard = m_now(); }

private:
    const SettingsStore &m_settings;
    VoiceInput &m_input;
    VoiceOutput &m_output;
    Clock m_now;
    std::function<bool()> m_isBusy;
    bool m_foreground = true;
    QTimer m_timer;
    QDateTime m_lastHeard;
    bool m_suspended = false;
};
