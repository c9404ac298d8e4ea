#pragma once

#include "runtime/TurnKind.h"

#include <QString>

// One accepted console line on its way through the interpreter.
struct Turn
{
    TurnKind kind = TurnKind::typed;
    // What the interpreter runs, read as `kind` says: the typed line, the
    // words of an agent request (files going with a line make it one), or a
    // suggested action's payload.
    QString command;
    QString attachedText; // the files and upload notes that go with the agent request, never parsed
    QString userText; // what the user typed, secrets masked
    QString label; // the task's name in notifications

    // The line as the console reads it.
    QString consoleLine() const { return consoleLineOf(kind, command); }
};
