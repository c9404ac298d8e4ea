#include "conversation-model/ConsoleConversationDispatcher.h"

#include <QCoro/QCoroFuture>

ConsoleConversationDispatcher::ConsoleConversationDispatcher()
    : ConsoleConversationDispatcher(CommandDispatcher::start())
{
}

ConsoleConversationDispatcher::ConsoleConversationDispatcher(CommandDispatcher::Handle console)
    : m_console(std::move(console))
{
}

QCoro::Task<QString> ConsoleConversationDispatcher::run(QString line)
{
    QCoro::Task<QString> answer = m_console->run(std::move(line));
    const QString output = co_await std::move(answer);
    co_return output;
}

QCoro::Task<bool> ConsoleConversationDispatcher::lastRunWasAgent()
{
    QFuture<bool> answer = m_console->ask([](CommandDispatcher &console) { return console.lastRunWasAgent(); });
    co_await qCoro(answer).waitForFinished();
    co_return answer.resultCount() > 0 && answer.result();
}

QCoro::Task<QList<SuggestedAction>> ConsoleConversationDispatcher::lastActions()
{
    QFuture<QList<SuggestedAction>> answer =
        m_console->ask([](CommandDispatcher &console) { return console.lastActions(); });
    co_await qCoro(answer).waitForFinished();
    co_return answer.resultCount() > 0 ? answer.result() : QList<SuggestedAction>();
}

void ConsoleConversationDispatcher::stop()
{
    m_console->stop();
}

ConversationDispatcher::Factory ConsoleConversationDispatcher::factory()
{
    return [] { return std::make_unique<ConsoleConversationDispatcher>(); };
}
