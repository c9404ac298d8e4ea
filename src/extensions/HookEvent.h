#pragma once

#include <QList>
#include <QString>

#include <optional>

// When a prompt hook fires.
enum class HookEvent {
    afterAgentReply,
    sessionStart,
};

// The events in the order every list shows them.
QList<HookEvent> allHookEvents();
// "after_agent_reply", "session_start": how the event is stored.
QString hookEventRawValue(HookEvent event);
// The event of that exact raw value, none for any other text.
std::optional<HookEvent> hookEventFromRawValue(const QString &raw);
QString hookEventLabel(HookEvent event);
// The explanation shown under the event picker.
QString hookEventExplanation(HookEvent event);
