#include "conversation-screen/AnimationClock.h"

namespace {

bool &manualByDefault()
{
    static bool manual = false;
    return manual;
}

} // namespace

AnimationClock::AnimationClock(QObject *parent)
    : QObject(parent)
    , m_manual(manualByDefault())
{
    m_frames.setInterval(FrameIntervalMs);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &AnimationClock::ticked);
}

AnimationClock *AnimationClock::manual(QObject *parent)
{
    auto *clock = new AnimationClock(parent);
    clock->m_manual = true;
    return clock;
}

void AnimationClock::setManualForTesting(bool manual)
{
    manualByDefault() = manual;
}

void AnimationClock::start()
{
    m_running = true;
    m_manualElapsed = 0;
    m_elapsed.start();
    if (!m_manual)
        m_frames.start();
}

void AnimationClock::stop()
{
    m_running = false;
    m_frames.stop();
}

qint64 AnimationClock::elapsedMs() const
{
    if (m_manual)
        return m_manualElapsed;
    return m_elapsed.isValid() ? m_elapsed.elapsed() : 0;
}

void AnimationClock::advance(qint64 ms)
{
    if (!m_manual || !m_running)
        return;
    m_manualElapsed += ms;
    emit ticked();
}
