/*
 * Passes the model's calls to the console interpreter and brings the answers back as coroutines.
 * run() and macCapabilityNote() hand over work, suspend until its future finishes and then read
 * the result; the stopping calls are forwarded directly. Announcements of agent runs travel the
 * other way, as a signal queued to the receiver object's thread.
 */
#include "conversation-model/CommandDispatcherConnection.h"

#include <QFuture>

#include <QCoro/QCoroFuture>

CommandDispatcherConnection::CommandDispatcherConnection(PythonBridge &bridge, CommandDispatcher::Parts parts)
    : m_dispatcher(CommandDispatcher::start(bridge, std::move(parts)))
{
}

QCoro::Task<ConsoleReply> CommandDispatcherConnection::run(ConsoleRequest request)
{
    QFuture<ConsoleReply> future = m_dispatcher->post(std::move(request));
    co_await qCoro(future).waitForFinished();
    // A future can finish without a result, for instance when it is cancelled, and result() must
    // not be called then; a default reply stands in.
    co_return future.resultCount() > 0 ? future.result() : ConsoleReply();
}

QCoro::Task<QString> CommandDispatcherConnection::macCapabilityNote()
{
    QFuture<QString> future = m_dispatcher->ask([](CommandDispatcher &d) { return d.macCapabilityNote(); });
    co_await qCoro(future).waitForFinished();
    co_return future.resultCount() > 0 ? future.result() : QString();
}

void CommandDispatcherConnection::stop()
{
    m_dispatcher->stop();
}

void CommandDispatcherConnection::interrupt()
{
    m_dispatcher->interrupt();
}

void CommandDispatcherConnection::forceStop()
{
    m_dispatcher->forceStop();
}

void CommandDispatcherConnection::refreshConfiguration(ConsoleSnapshot snapshot)
{
    // Not waited for: it runs on the interpreter's thread in line order.
    m_dispatcher->ask([snapshot = std::move(snapshot)](CommandDispatcher &d) {
        d.refreshConfiguration(snapshot);
        return true;
    });
}

void CommandDispatcherConnection::setAgentRunStartedHandler(std::function<void(const AgentRunStart &)> handler)
{
    // The earlier handler goes first, so at most one is connected; an empty function leaves none.
    QObject::disconnect(m_dispatcher.get(), &CommandDispatcher::agentRunStarted, &m_receiver, nullptr);
    if (handler)
        QObject::connect(m_dispatcher.get(), &CommandDispatcher::agentRunStarted, &m_receiver, std::move(handler),
                         Qt::QueuedConnection);
}
