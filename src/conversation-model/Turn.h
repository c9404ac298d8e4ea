#pragma once

#include <QString>

// One accepted console line on its way through the interpreter.
struct Turn
{
    QString command; // what the interpreter runs: the typed line, made an agent request when files go with it
    QString attachedText; // the files and upload notes that go with the agent request, never parsed
    QString userText; // what the user typed, secrets masked
    QString label; // the task's name in notifications
    bool watchSideChannel = false;
    bool notifyWhenDone = false;
};
