/*
 * Wraps one single-shot timer: starting it again restarts the full interval, and ending it early
 * stops it first, so a wait signals once.
 */
#include "design/EditBurstTimer.h"

EditBurstTimer::EditBurstTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(IntervalMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &EditBurstTimer::expired);
}

void EditBurstTimer::start()
{
    m_timer.start();
}

void EditBurstTimer::stop()
{
    m_timer.stop();
}

void EditBurstTimer::expireNow()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    emit expired();
}
