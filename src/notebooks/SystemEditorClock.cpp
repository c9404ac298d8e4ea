/*
 * Runs each delay as a one-shot QTimer kept under its id until it fires or is cancelled.
 */
#include "notebooks/SystemEditorClock.h"

#include <QTimer>

SystemEditorClock::SystemEditorClock() = default;

SystemEditorClock::~SystemEditorClock() = default;

quint64 SystemEditorClock::after(int ms, std::function<void()> fire)
{
    const quint64 id = ++m_next;
    auto *timer = new QTimer(&m_owner);
    timer->setSingleShot(true);
    m_timers.insert(id, timer);
    QObject::connect(timer, &QTimer::timeout, &m_owner, [this, id, fire = std::move(fire)] {
        // Forgotten before the callback runs, which may then set new delays; deleteLater() keeps
        // this lambda alive meanwhile.
        cancel(id);
        fire();
    });
    timer->start(ms);
    return id;
}

void SystemEditorClock::cancel(quint64 id)
{
    if (QTimer *timer = m_timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}
