#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace vantle::test {

// How long the window's thread went without turning its event loop while the
// probe lived: a 1 ms timer notes the longest time between its ticks (the
// benchmarks' frame-gap probe, kept for a test).
class WindowGapProbe
{
public:
    static constexpr double FrameMs = 16.0;

    WindowGapProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_tick.start();
    }

    // Counts the time since the last tick as well, up to now.
    double longestMs()
    {
        note();
        return m_longestMs;
    }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestMs = std::max(m_longestMs, (now - m_last) / 1e6);
        m_last = now;
    }

    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longestMs = 0;
};

} // namespace vantle::test
