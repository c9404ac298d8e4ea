#pragma once

#include <QThread>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Runs the relay or laptop request that `make` starts to its end on a thread
// of its own with its own event loop, and returns its result: the
// dispatcher's thread only waits, and never runs an event loop that could
// start a queued line early (a pool's future may run its task on the waiting
// thread). Network objects the request makes live on that thread.
template<typename Make>
auto remoteRequestOnWorker(Make make)
{
    using Result = decltype(QCoro::waitFor(make()));
    std::optional<Result> result;
    std::unique_ptr<QThread> worker(QThread::create([&result, &make] { result = QCoro::waitFor(make()); }));
    worker->start();
    worker->wait();
    return std::move(*result);
}
