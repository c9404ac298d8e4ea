#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The time that drives a view's animations, in milliseconds since start().
// It ticks on every frame while running; a manual clock never ticks by
// itself and moves only by advance(), so tests step animations exactly.
class AnimationClock : public QObject
{
    Q_OBJECT

public:
    static constexpr int FrameIntervalMs = 33; // smooth enough for slow fades, light on an idle screen

    explicit AnimationClock(QObject *parent = nullptr);

    static AnimationClock *manual(QObject *parent = nullptr);
    // Tests: every clock made afterwards is manual (false restores).
    static void setManualForTesting(bool manual);

    void start();
    void stop();
    bool isRunning() const { return m_running; }
    qint64 elapsedMs() const;
    // Manual clocks only: moves the time on and ticks.
    void advance(qint64 ms);

signals:
    void ticked();

private:
    bool m_manual = false;
    bool m_running = false;
    qint64 m_manualElapsed = 0;
    QElapsedTimer m_elapsed;
    QTimer m_frames;
};
