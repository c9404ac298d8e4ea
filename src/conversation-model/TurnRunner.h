#pragma once

#include "conversation-model/Turn.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

class TerminalViewModel;

// Runs one turn of a conversation model: resets the live state and the side
// channel of an agent run, polls it while the interpreter works, and turns
// the answer into transcript lines, cards, images, suggestions, speech, the
// voice transcript, a saved conversation and a notification.
//
// The conversation the turn belongs to (project, id, creation time and
// transcript) is captured when it starts: when the user switches project or
// conversation meanwhile, the answer is saved into the conversation it
// belongs to and never shown in, or saved with, the new one.
class TurnRunner
{
public:
    static QCoro::Task<> run(QPointer<TerminalViewModel> model, Turn turn);

    static void notifyTurnFinished(TerminalViewModel &model, const QString &command, const QString &label,
                                   const QString &output);
    static void appendVoiceTranscript(TerminalViewModel &model, const QString &userText, const QString &reply);
};
