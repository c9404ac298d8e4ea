#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <optional>
#include <type_traits>
#include <utility>

// Runs `work` on the thread of `context` and returns its result: at once when
// called there, else through one blocking queued call. For actors that read
// or change a window-thread store between their lines; never call it from a
// thread the context's thread is waiting on.
template<typename Work>
auto onThreadOf(QObject *context, Work work) -> std::invoke_result_t<Work>
{
    using Result = std::invoke_result_t<Work>;
    if (QThread::currentThread() == context->thread())
        return work();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
    } else {
        std::optional<Result> result;
        QMetaObject::invokeMethod(
            context, [&] { result.emplace(work()); }, Qt::BlockingQueuedConnection);
        return std::move(*result);
    }
}

// Lets go of `value` on a worker: when it holds the last reference to a large
// buffer (a full-size picture), the memory goes back there, not on the
// window's thread.
template<typename Value>
void releaseOnWorker(Value value)
{
    QThreadPool::globalInstance()->start([held = std::move(value)]() mutable { held = Value(); });
}
