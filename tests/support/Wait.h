#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace vantle::test {

// Processes events until `done()` holds or `timeoutMs` passes; returns done().
template<typename Predicate>
bool waitUntil(Predicate done, int timeoutMs = 5000)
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
bool pollUntil(Predicate done, int timeoutMs = 5000)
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
