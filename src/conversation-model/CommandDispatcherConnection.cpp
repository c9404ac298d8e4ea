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

namespace {

// Reads a value on the interpreter's thread, behind any line still queued
// there, and resumes the caller on its own thread with it.
template<typename T, typename Read>
QCoro::Task<T> readOnActor(CommandDispatcher *dispatcher, Read read)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        dispatcher,
        [dispatcher, promise, read] {
            promise->addResult(read(*dispatcher));
            promise->finish();
        },
        Qt::QueuedConnection);
    co_await qCoro(future).waitForFinished();
    if (future.resultCount() == 0)
        co_return T();
    T value = future.result();
    co_return value;
}

} // namespace

QCoro::Task<bool> CommandDispatcherConnection::lastRunWasAgent()
{
    return readOnActor<bool>(m_dispatcher.get(), [](CommandDispatcher &d) { return d.lastRunWasAgent(); });
}

QCoro::Task<QList<SuggestedAction>> CommandDispatcherConnection::lastActions()
{
    return readOnActor<QList<SuggestedAction>>(m_dispatcher.get(), [](CommandDispatcher &d) { return d.lastActions(); });
}

QCoro::Task<QString> CommandDispatcherConnection::macCapabilityNote()
{
    return readOnActor<QString>(m_dispatcher.get(), [](CommandDispatcher &d) { return d.macCapabilityNote(); });
}

void CommandDispatcherConnection::stop()
{
    m_dispatcher->stop();
}
