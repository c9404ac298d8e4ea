#pragma once

#include "runtime/ConversationDispatcher.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <memory>

namespace vantle::test {

// A dispatcher of scripted replies that records the requests it ran; each
// reply arrives on a later turn of the event loop, as the real one's would.
// Asked to, it announces an agent run the way the console does, before the
// reply, and holds the reply while `held` is set.
class RecordingDispatcher : public ConversationDispatcher
{
public:
    struct Script
    {
        QStringList ran; // each request as the console reads it
        QList<ConsoleRequest> requests;
        QList<ConsoleReply> replies; // one per line; the last repeats
        bool agentRan = true; // stamped on every reply
        QList<SuggestedAction> actions; // stamped on every reply
        int delayMs = 0;
        // Announce an agent run (for this project root) before replying.
        std::optional<QString> announceRunIn;
        bool held = false;
        QString helpPage;
        int helpPagesMade = 0;
        int made = 0;

        // A reply of text parts, one per text.
        static ConsoleReply text(const QStringList &texts)
        {
            ConsoleReply reply;
            for (const QString &t : texts)
                reply.parts.append(ReplyPart::text(t));
            return reply;
        }
    };

    explicit RecordingDispatcher(Script *script)
        : m_script(script)
        , m_alive(std::make_shared<bool>(true))
    {
        ++script->made;
    }
    ~RecordingDispatcher() override { *m_alive = false; }

    QCoro::Task<ConsoleReply> run(ConsoleRequest request) override
    {
        Script *script = m_script;
        const std::shared_ptr<bool> alive = m_alive;
        script->ran.append(request.consoleLine());
        script->requests.append(request);
        co_await nextTurn(script->delayMs);
        if (script->announceRunIn && *alive && m_started)
            m_started(AgentRunStart{*script->announceRunIn, QDateTime::currentDateTimeUtc(), 0});
        while (script->held)
            co_await nextTurn(10);
        const qsizetype index = std::min(script->ran.size(), script->replies.size()) - 1;
        ConsoleReply reply = index >= 0 ? script->replies.at(index) : ConsoleReply();
        reply.agentRan = script->agentRan;
        reply.actions = script->actions;
        co_return reply;
    }

    QCoro::Task<QString> capabilityNote() override
    {
        ++m_script->helpPagesMade;
        QString page = m_script->helpPage;
        co_return page;
    }

    void setAgentRunStartedHandler(std::function<void(const AgentRunStart &)> handler) override
    {
        m_started = std::move(handler);
    }

private:
    static QCoro::Task<> nextTurn(int ms)
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(ms);
        co_await timer;
    }

    Script *m_script;
    std::shared_ptr<bool> m_alive;
    std::function<void(const AgentRunStart &)> m_started;
};

} // namespace vantle::test
