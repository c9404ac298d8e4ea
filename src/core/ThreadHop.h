#pragma once

#include <QThreadPool>

#include <utility>

// Lets go of `value` on a worker: when it holds the last reference to a large
// buffer (a full-size picture), the memory goes back there, not on the
// window's thread.
template<typename Value>
void releaseOnWorker(Value value)
{
    QThreadPool::globalInstance()->start([held = std::move(value)]() mutable { held = Value(); });
}
