#pragma once

#include "runtime/ConsoleReply.h"
#include "runtime/ConsoleRequest.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PythonBridge;

// What an agent line runs with: the console's runtime bridge, the snapshot
// the line was sent with, the call that announces a request to the runtime
// (it clears the side channel first), the console's count of hook batches
// running now (none: hooks never fire) and the text attached to the line,
// which the request carries as it is after its words.
class UsageStore;

struct AgentRunContext
{
    PythonBridge &bridge;
    const ConsoleSnapshot &snapshot;
    std::function<void()> runStarting;
    int *hookDepth = nullptr;
    QString attachedText = {};
    // Where the runs' usage is counted: a window-thread store the console
    // only posts to (none counts nothing).
    UsageStore *usage = nullptr;
};

// What answers the agent family of console lines (agent, plan, loop,
// __action and every line that no built-in claims). The dispatcher owns one
// per conversation and calls it on its own thread, so an implementation may
// block (the runtime bridge does). Without one, these lines answer that the
// agent is not available yet.
class AgentRunHandler
{
public:
    virtual ~AgentRunHandler() = default;

    // One agent request from its words; `trusted` keeps an app-composed
    // prompt marker that typed lines must not carry.
    virtual ConsoleReply runAgent(AgentRunContext &context, const QStringList &words, bool plan, bool trusted) = 0;
    // A suggested action, from its base64 payload (empty: "No action.").
    virtual ConsoleReply runAction(AgentRunContext &context, const QString &payload) = 0;
    virtual ConsoleReply runLoop(AgentRunContext &context, const QStringList &words) = 0;
    // The user stopped the line: ends an in-process run under way at its
    // next step. Any thread.
    virtual void stop() { }
    // Forget what was sent to the runtime (the laptop connection changed).
    virtual void clearConfiguration() { }
    // Makes sure the runtime holds the current settings before a caller
    // makes it talk to a model; the message to show instead, if any.
    virtual std::optional<QString> ensureConfigured(AgentRunContext &context)
    {
        Q_UNUSED(context);
        return std::nullopt;
    }
};
