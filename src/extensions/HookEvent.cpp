#include "extensions/HookEvent.h"

QList<HookEvent> allHookEvents()
{
    return {HookEvent::afterAgentReply, HookEvent::sessionStart};
}

QString hookEventRawValue(HookEvent event)
{
    return event == HookEvent::sessionStart ? QStringLiteral("session_start") : QStringLiteral("after_agent_reply");
}

std::optional<HookEvent> hookEventFromRawValue(const QString &raw)
{
    for (const HookEvent event : allHookEvents()) {
        if (hookEventRawValue(event) == raw)
            return event;
    }
    return std::nullopt;
}

QString hookEventLabel(HookEvent event)
{
    return event == HookEvent::sessionStart ? QStringLiteral("At session start") : QStringLiteral("After agent reply");
}

QString hookEventExplanation(HookEvent event)
{
    if (event == HookEvent::sessionStart)
        return QStringLiteral("Runs once at the start of a new conversation (after `agent reset`/`clear`), before "
                              "your first message — e.g. always surface a specific skill or convention up front.");
    return QStringLiteral("Runs once the agent finishes a turn — e.g. remind it to run tests, update a changelog, or "
                          "check for lint errors.");
}
