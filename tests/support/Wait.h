#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace vantle::test {

// How long a wait gives a condition by default: generous, as a busy machine
// may be slow, and only a failing wait ever takes that long.
inline constexpr int DefaultWaitMs = 30000;

// Processes events until `done()` holds or `timeoutMs` passes; returns done().
template<typename Predicate>
bool waitUntil(Predicate done, int timeoutMs = DefaultWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// The same for a thread that has no event loop to run, or must not run it
// here: checks `done()` every 2 ms until it holds or `timeoutMs` passes.
template<typename Predicate>
bool pollUntil(Predicate done, int timeoutMs = DefaultWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QThread::msleep(2);
    }
    return true;
}

} // namespace vantle::test
