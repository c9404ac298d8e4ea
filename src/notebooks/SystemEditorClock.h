#pragma once

#include "notebooks/EditorClock.h"

#include <QHash>
#include <QObject>

class QTimer;

// The real clock: a single-shot QTimer per delay, owned by this clock, so a
// delay never fires after the clock (and its editor) is gone.
class SystemEditorClock : public EditorClock
{
public:
    SystemEditorClock();
    ~SystemEditorClock() override;

    quint64 after(int ms, std::function<void()> fire) override;
    void cancel(quint64 id) override;

private:
    QObject m_owner;
    QHash<quint64, QTimer *> m_timers;
    quint64 m_next = 0;
};
