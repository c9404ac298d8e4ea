#pragma once

#include <QString>
#include <QStringList>

// The "Next steps" block at the foot of every agent reply card, and the
// reading of a prose next-steps list out of a reply. Pure text functions.
class NextSteps
{
public:
    struct Extracted
    {
        QString body; // the reply without its next-steps section
        QStringList steps; // the list items, markers removed, in order
    };

    // The three tips shown when a reply proposes nothing.
    static QStringList defaultNextStepTips();

    // A card page of one button per structured action; a payload that does
    // not decode, or has no actions, gives the default tips card.
    static QString renderStepsCard(const QString &payload);
    // A card page of one button per kept step, or the default tips when
    // `steps` is empty.
    static QString renderProseSteps(const QStringList &steps);
    // One list item whose link fills the input with "agent " + the tidied
    // step; empty when the step tidies to nothing.
    static QString renderStepLink(const QString &step);
    // "vantle://fill?text=" + `text`, percent-encoded outside the unreserved set.
    static QString fillLink(const QString &text);

    static bool isListItemLine(const QString &line);
    static QString stripListMarker(const QString &line);

    // Takes the last next-steps heading and the list items right after it
    // off the reply; without such a list the reply comes back unchanged.
    static Extracted extractNextSteps(const QString &reply);

    // Turns a proposed step into a short command for the agent, or the empty
    // text when the step is not one (a courtesy, a single word).
    static QString tidyActionLabel(const QString &step);
};
