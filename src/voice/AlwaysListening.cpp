/*
 * Each timer tick either ends a running dictation that has been quiet too long or starts a new one
 * when nothing stands in the way. Both paths share m_lastHeard, which markHeard() must move
 * forward during speech. The constructor only wires the timer, so nothing happens until start().
 */
#include "voice/AlwaysListening.h"

#include "config/SettingsStore.h"
#include "voice/VoiceInput.h"
#include "voice/VoiceOutput.h"

AlwaysListening::AlwaysListening(const SettingsStore &settings, VoiceInput &input, VoiceOutput &output, Clock now,
                                 QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_input(input)
    , m_output(output)
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_isBusy([] { return false; })
    , m_lastHeard(m_now())
{
    m_timer.setInterval(TickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &AlwaysListening::tick);
}

void AlwaysListening::setIsBusy(std::function<bool()> isBusy)
{
    m_isBusy = isBusy ? std::move(isBusy) : std::function<bool()>([] { return false; });
}

void AlwaysListening::start()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void AlwaysListening::stopTimer()
{
    m_timer.stop();
}

void AlwaysListening::setForeground(bool active)
{
    m_foreground = active;
    if (active)
        m_lastHeard = m_now();
    else if (m_input.isListening())
        m_input.stop();
}

void AlwaysListening::tick()
{
    const SettingsStore &settings = m_settings;
    if (!settings.alwaysListening())
        return;
    if (m_input.isListening()) {
        const qint64 idleMs = qint64(settings.alwaysListeningIdleMinutes()) * 60 * 1000;
        // With a limit of 2 minutes, idleMs is 120000, and the first tick at or past that stops
        // dictation. Suspending keeps the next tick from restarting it; only setSuspended(false)
        // lifts this.
        if (m_lastHeard.msecsTo(m_now()) >= idleMs) {
            m_input.stop();
            m_suspended = true;
        }
        return;
    }
    if (!m_foreground || m_suspended || m_isBusy() || m_output.isSpeaking() || !m_input.canStartSilently())
        return;
    // Restarts the quiet spell; an old time could end the new dictation on the next tick.
    m_lastHeard = m_now();
    m_input.start(false);
}
