#pragma once

#include "conversation-model/ConversationDispatcher.h"
#include "console/CommandDispatcher.h"

class PythonBridge;

// The conversation's console interpreter (CommandDispatcher on its own
// thread) seen through the model's dispatcher interface. Values the
// interpreter keeps are read on its own thread, after the line has run.
class CommandDispatcherConnection : public ConversationDispatcher
{
public:
    CommandDispatcherConnection();
    explicit CommandDispatcherConnection(PythonBridge &bridge);

    QCoro::Task<QString> run(QString line) override;
    QCoro::Task<bool> lastRunWasAgent() override;
    QCoro::Task<QList<SuggestedAction>> lastActions() override;
    QCoro::Task<QString> macCapabilityNote() override;
    void stop() override;

    CommandDispatcher *dispatcher() const { return m_dispatcher.get(); }

private:
    CommandDispatcher::Handle m_dispatcher;
};
