#pragma once

#include "conversation-model/AgentFeeling.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Marker lines inside the agent's live reply (stream.txt) that the model
// consumes and never shows: the pipeline phase ("@@PHASE@@ name" at the very
// first character), sentences to speak ("@@SAY@@ text") and the mascot's
// feeling ("@@FEEL@@ mood [gesture]"), the last two recognised after blanks and
// tabs are trimmed. Every recognised line is removed, also when its payload is
// empty or invalid; a text without the marker word is returned untouched.
class StreamMarkers
{
public:
    static constexpr auto PhaseMarker = "@@PHASE@@ ";
    static constexpr auto SayMarker = "@@SAY@@";
    static constexpr auto FeelMarker = "@@FEEL@@";

    struct Phase
    {
        QString text;
        std::optional<QString> phase; // the last phase line's name
    };
    struct Sayings
    {
        QString text;
        QStringList sentences; // in text order, empty ones dropped
    };
    struct Feeling
    {
        QString text;
        std::optional<AgentFeeling> feeling; // the last valid one, stamped `at`
    };

    struct All
    {
        QString text;
        std::optional<QString> phase;
        QStringList sentences;
        std::optional<AgentFeeling> feeling;
    };

    // The three parses above in their order (phase, speech, feeling), done in
    // one walk over the lines: the same result, without splitting the text
    // three times on every poll pass.
    static All parseAll(const QString &text, const QDateTime &at);

    static Phase parsePhaseMarkers(const QString &text);
    static Sayings parseSayMarkers(const QString &text);
    static Feeling parseFeelingMarkers(const QString &text, const QDateTime &at);

    // Blanks and tabs only; line breaks and other white space stay.
    static QString trimBlanksAndTabs(const QString &text);
};
