#pragma once

#include <QObject>

#include <atomic>

// The one process-wide laptop file mirror. This is its control surface:
// started and stopped by the laptop settings and the console's remote
// command, asked whether it runs. The passes that move files are added to it
// by the mirror itself; until then starting it only marks it running.
class RemoteSync : public QObject
{
    Q_OBJECT

public:
    static RemoteSync &shared();

    // Safe from any thread: the flag changes at once, the signal is queued
    // to the mirror's thread.
    void start();
    void stop();
    bool running() const { return m_running; }

signals:
    void runningChanged(bool running);

private:
    using QObject::QObject;
    void setRunning(bool running);

    std::atomic<bool> m_running = false;
};
