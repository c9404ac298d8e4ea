#pragma once

#include <QString>

// One accepted console line on its way through the interpreter.
struct Turn
{
    QString command; // what the interpreter runs (attachments inlined)
    QString userText; // what the user typed, secrets masked
    QString label; // the task's name in notifications
    bool watchSideChannel = false;
    bool notifyWhenDone = false;
};
