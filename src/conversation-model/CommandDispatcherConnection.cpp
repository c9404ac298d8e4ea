#include "conversation-model/CommandDispatcherConnection.h"

#include <QFuture>
#include <QMetaObject>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>

CommandDispatcherConnection::CommandDispatcherConnection()
    : m_dispatcher(CommandDispatcher::start())
{
}

CommandDispatcherConnection::CommandDispatcherConnection(PythonBridge &bridge)
    : m_dispatcher(CommandDispatcher::start(bridge))
{
}

QCoro::Task<QString> CommandDispatcherConnection::run(QString line)
{
    QFuture<QString> future = m_dispatcher->post(line);
    co_await qCoro(future).waitForFinished();
    co_return future.resultCount() > 0 ? future.result() : QString();
}

QCoro::Task<bool> CommandDispatcherConnection::lastRunWasAgent()
{
    // Read on the interpreter's thread, behind any line still queued there.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    CommandDispatcher *dispatcher = m_dispatcher.get();
    QMetaObject::invokeMethod(
        dispatcher,
        [dispatcher, promise] {
            promise->addResult(dispatcher->lastRunWasAgent());
            promise->finish();
        },
        Qt::QueuedConnection);
    co_await qCoro(future).waitForFinished();
    co_return future.resultCount() > 0 && future.result();
}

QCoro::Task<QList<SuggestedAction>> CommandDispatcherConnection::lastActions()
{
    co_return QList<SuggestedAction>();
}
