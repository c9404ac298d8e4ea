#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;

// How long the window's thread is held, from the start of the event loop: a
// 1 ms timer notes the gaps between its ticks, the first of which is the
// event loop's first turn. For the timed starts of the smoke tests and the
// start-up bench (VANTLE_QUIT_AFTER_MS) only.
class EventLoopProbe : public QObject
{
    Q_OBJECT

public:
    // Starts timing at once: make it just before the event loop runs.
    explicit EventLoopProbe(QObject *parent = nullptr);

    // Milliseconds; -1 before the first tick.
    double firstTurnMs() const { return m_firstTurnMs; }
    double longestTurnMs() const { return m_longestTurnMs; }
    // Notes the gap up to now, as a tick does: the caller's timer may fire before the probe's.
    void note();
    // "first turn 12.3 ms, longest turn 40.1 ms"
    QString summary() const;

private:

    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    double m_firstTurnMs = -1;
    double m_longestTurnMs = -1;
    QTimer *m_timer;
};
