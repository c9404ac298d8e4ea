/*
 * Measures how long the event loop is held by timing the gaps between the ticks of a 1 ms timer.
 */
#include "app/EventLoopProbe.h"

#include <QTimer>

#include <algorithm>

EventLoopProbe::EventLoopProbe(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(1);
    connect(m_timer, &QTimer::timeout, this, &EventLoopProbe::note);
    m_clock.start();
    m_timer->start();
}

void EventLoopProbe::note()
{
    // The last time starts at 0, so the first gap runs from the clock's start: notes at 12 and 52
    // ms give gaps of 12 and 40.
    const qint64 now = m_clock.nsecsElapsed();
    const double gapMs = double(now - m_lastNs) / 1e6;
    m_lastNs = now;
    if (m_firstTurnMs < 0)
        m_firstTurnMs = gapMs;
    m_longestTurnMs = std::max(m_longestTurnMs, gapMs);
}

QString EventLoopProbe::summary() const
{
    return QStringLiteral("first turn %1 ms, longest turn %2 ms")
        .arg(m_firstTurnMs, 0, 'f', 1)
        .arg(m_longestTurnMs, 0, 'f', 1);
}
