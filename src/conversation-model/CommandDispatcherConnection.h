#pragma once

#include "console/CommandDispatcher.h"
#include "conversation-model/ConversationDispatcher.h"

#include <QObject>

class PythonBridge;

// The conversation's console interpreter (CommandDispatcher on its own
// thread) seen through the model's dispatcher interface.
class CommandDispatcherConnection : public ConversationDispatcher
{
public:
    CommandDispatcherConnection(PythonBridge &bridge, CommandDispatcher::Parts parts = {});

    QCoro::Task<ConsoleReply> run(ConsoleRequest request) override;
    QCoro::Task<QString> macCapabilityNote() override;
    void stop() override;
    void interrupt() override;
    void forceStop() override;
    void setAgentRunStartedHandler(std::function<void(const AgentRunStart &)> handler) override;
    void refreshConfiguration(ConsoleSnapshot snapshot) override;

    CommandDispatcher *dispatcher() const { return m_dispatcher.get(); }

private:
    CommandDispatcher::Handle m_dispatcher;
    // Lives on the thread that made the connection, so the interpreter's
    // announcements reach the handler there.
    QObject m_receiver;
};
