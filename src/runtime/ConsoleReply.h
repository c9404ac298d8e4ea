#pragma once

#include "runtime/ConsoleEffect.h"
#include "runtime/SuggestedAction.h"

#include <QList>
#include <QString>

#include <optional>

// One piece of what a console line answered, already typed: the conversation
// shows it as it is and never parses it again.
struct ReplyPart
{
    enum class Kind { card, text, image, share };

    Kind kind = Kind::text;
    // The complete HTML page of a card, the text of a text part, or the path
    // of an image (relative to the project) or of a file to share.
    QString content;

    static ReplyPart card(const QString &page) { return {Kind::card, page}; }
    static ReplyPart text(const QString &text) { return {Kind::text, text}; }
    static ReplyPart image(const QString &path) { return {Kind::image, path}; }
    static ReplyPart share(const QString &path) { return {Kind::share, path}; }

    bool operator==(const ReplyPart &) const = default;
};

// The console's whole answer to one line.
struct ConsoleReply
{
    QList<ReplyPart> parts;
    // The line cleared the screen (the conversation starts afresh).
    bool clearScreen = false;
    // The line ran the agent as a prompt (speech, notifications and the chips follow it).
    bool agentRan = false;
    // The line ran the agent as a loop or a suggested action: its end is told
    // of as a prompt's is, but its reply is not spoken.
    bool agentWorked = false;
    // The suggested actions of an agent run, for the chips.
    QList<SuggestedAction> actions;
    // The line failed; the text is what the user is told (also among the parts).
    std::optional<QString> error;
    // The line ended in a failure to tell of (a failure above, or output that
    // reports an API error, a failed build or a "✗"): what a notification
    // of its end says.
    bool failed = false;
    // What the line changes on the window's side, in order.
    QList<ConsoleEffect> effects;

    static ConsoleReply none() { return {}; }
    static ConsoleReply card(const QString &page);
    static ConsoleReply text(const QString &text);
    static ConsoleReply cleared();

    // This reply with the parts and effects of `more` after its own.
    ConsoleReply &append(const ConsoleReply &more);

    bool isEmpty() const { return parts.isEmpty() && !clearScreen; }
    // What the line printed as plain text, for the next stage of a pipeline
    // and for the words a notification looks at: card pages without their
    // markup, text parts as they are, one per line.
    QString plainText() const;
    // Sets `failed` from the error and from what the line printed; the
    // console calls it once, as the reply leaves it.
    void classifyOutcome();

    bool operator==(const ConsoleReply &) const = default;
};
