#pragma once

#include "console/CommandDispatcher.h"
#include "conversation-model/ConversationDispatcher.h"

// The console interpreter as the dispatcher of one conversation: each
// conversation model gets its own CommandDispatcher actor, and ending the
// conversation ends whatever its console still runs.
class ConsoleConversationDispatcher : public ConversationDispatcher
{
public:
    ConsoleConversationDispatcher();
    explicit ConsoleConversationDispatcher(CommandDispatcher::Handle console);

    QCoro::Task<QString> run(QString line) override;
    QCoro::Task<bool> lastRunWasAgent() override;
    QCoro::Task<QList<SuggestedAction>> lastActions() override;
    void stop() override;

    CommandDispatcher &console() const { return *m_console; }

    // For ConversationDispatcher::setDefaultFactory at start-up.
    static Factory factory();

private:
    CommandDispatcher::Handle m_console;
};
