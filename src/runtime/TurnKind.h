#pragma once

#include "runtime/SuggestedAction.h"

#include <QString>

// What a line sent to the console is: a line as the user typed it, a typed
// line the router gave the agent, or the payload of a suggested action the
// user picked. The console alone reads the last two in its own syntax.
enum class TurnKind { typed, agentRequest, suggestedAction };

// The console line a turn of this kind runs as.
inline QString consoleLineOf(TurnKind kind, const QString &text)
{
    switch (kind) {
    case TurnKind::agentRequest:
        return QStringLiteral("agent ") + text;
    case TurnKind::suggestedAction:
        return QLatin1String(SuggestedActions::ActionCommand) + u' ' + text;
    case TurnKind::typed:
        break;
    }
    return text;
}
