#pragma once

#include "core/AppLog.h"
#include "platform/SerialQueue.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <memory>
#include <type_traits>
#include <utility>

// Reads of the log files run on the log queue, after every line queued before
// them, so they see those lines; the caller is handed a future and never
// waits for the writer.
template<typename Read>
QFuture<std::invoke_result_t<Read>> readOnAppLogQueue(Read read)
{
    using Result = std::invoke_result_t<Read>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    appLogQueue().async([promise, read = std::move(read)]() mutable {
        promise->addResult(read());
        promise->finish();
    });
    return future;
}

// Hands the future's result to `deliver` on `receiver`'s thread once it is
// there; nothing is delivered after `receiver` is gone.
template<typename Result, typename Deliver>
void deliverWhenReady(QObject *receiver, QFuture<Result> future, Deliver deliver)
{
    auto *watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, deliver = std::move(deliver)]() mutable {
                         watcher->deleteLater();
                         if (watcher->future().resultCount() > 0)
                             deliver(watcher->result());
                     });
    watcher->setFuture(std::move(future));
}

// The two together: `read` on the log queue, its result to `deliver` on `receiver`'s thread.
template<typename Read, typename Deliver>
void readOnAppLogQueue(QObject *receiver, Read read, Deliver deliver)
{
    deliverWhenReady(receiver, readOnAppLogQueue(std::move(read)), std::move(deliver));
}
