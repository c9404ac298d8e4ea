#pragma once

#include "runtime/ConsoleReply.h"
#include "runtime/ConsoleRequest.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// What a conversation needs of its console interpreter: run one line and
// answer with its typed reply, and make the help page. The interpreter is an
// actor on its own thread; these calls resume the caller on its own thread
// and never fail.
class ConversationDispatcher
{
public:
    // How a handle ends its dispatcher: one living on a thread of its own is
    // retired there (see retire()), any other is deleted.
    struct Retire
    {
        Retire() = default;
        // A dispatcher made with std::make_unique is owned as usual.
        template<typename T>
        Retire(std::default_delete<T>)
        {
        }
        void operator()(ConversationDispatcher *dispatcher) const { dispatcher->retire(); }
    };
    using Handle = std::unique_ptr<ConversationDispatcher, Retire>;
    // Makes the dispatcher of one conversation.
    using Factory = std::function<Handle()>;

    virtual ~ConversationDispatcher() = default;

    virtual QCoro::Task<ConsoleReply> run(ConsoleRequest request) = 0;
    // The help page (a complete HTML document), made between lines without
    // running one.
    virtual QCoro::Task<QString> capabilityNote() = 0;
    // Any thread: Stop ends the command the line is running (a shell command
    // that never ends, say); the line then answers with what it has. The
    // runtime is left alone: an agent request is asked to stop through its
    // side channel first.
    virtual void stop() { }
    // Any thread: interrupts the runtime when the line is waiting on it.
    virtual void interrupt() { }
    // Any thread: for a line still running a while after stop(), ends the
    // runtime so that the line answers at once.
    virtual void forceStop() { }
    // Called on the thread that set it each time a line's agent request
    // reaches the runtime, before that line's reply arrives.
    virtual void setAgentRunStartedHandler(std::function<void(const AgentRunStart &)> handler) { Q_UNUSED(handler); }
    // Window's thread, when a key was saved or removed: a runtime configured
    // with other keys gets the current ones, between lines and before any
    // later line of this conversation reaches it.
    virtual void refreshConfiguration(ConsoleSnapshot snapshot) { Q_UNUSED(snapshot); }

protected:
    // What a handle does at its end; an actor ends on its own thread instead.
    virtual void retire() { delete this; }
};
