#pragma once

#include "console/SuggestedAction.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CommandDispatcher;

// What answers the agent family of console lines (agent, plan, loop,
// __action and every line that no built-in claims). The dispatcher owns one
// per conversation and calls it on its own thread, so an implementation may
// block (the runtime bridge does) and may use the dispatcher's fields.
// Without one, these lines answer that the agent is not available yet.
class AgentRunHandler
{
public:
    virtual ~AgentRunHandler() = default;

    // One agent request from its words; `trusted` keeps an app-composed
    // prompt marker that typed lines must not carry.
    virtual QString runAgent(CommandDispatcher &dispatcher, const QStringList &words, bool plan, bool trusted) = 0;
    // A suggested action, from its base64 payload (empty: "No action.").
    virtual QString runAction(CommandDispatcher &dispatcher, const QString &payload) = 0;
    virtual QString runLoop(CommandDispatcher &dispatcher, const QStringList &words) = 0;
    // The suggested actions of the last action run, for the chips.
    virtual QList<SuggestedAction> lastActions() const { return {}; }
    // Forget what was sent to the runtime (the laptop connection changed).
    virtual void clearConfiguration() {}
    // Makes sure the runtime holds the current settings before a caller
    // makes it talk to a model; the message to show instead, if any.
    virtual std::optional<QString> ensureConfigured(CommandDispatcher &dispatcher)
    {
        Q_UNUSED(dispatcher);
        return std::nullopt;
    }
};
