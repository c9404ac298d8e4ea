#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

// Runs `work` on the application's main thread and returns its result. From
// the main thread it runs at once; from any other thread (a dispatcher) the
// caller waits while the main thread's event loop runs it. The main thread
// never waits on a dispatcher, so this cannot deadlock.
template<typename Work>
auto onMainThread(Work work) -> decltype(work())
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return work();
    using Result = decltype(work());
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(app, [&] { work(); }, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}
