#pragma once

#include "diagnostics/HelpEntry.h"
#include "diagnostics/HelpExample.h"

#include <QList>
#include <QString>

#include <optional>

// How a built-in slash command is answered: sent to the agent as a request,
// or answered at once in the app with plain text or with a card.
enum class SlashKind { prompt, local, localHTML };

// The kind's text form, and the kind of a text form (none for any other text).
QString rawValue(SlashKind kind);
std::optional<SlashKind> slashKindFromRaw(const QString &raw);

// One built-in slash command. The table of them is the single source for the
// console's dispatch, the help listing, the composer's menu and which sent
// commands notify when they finish.
struct SlashSpec
{
    QString name; // without the slash; lower case, unique
    SlashKind kind = SlashKind::prompt;
    QString summary;
    QString details;
    QList<HelpExample> examples;
    // A finished run of the command is worth a desktop notification.
    bool notifiesWhenDone = false;

    friend bool operator==(const SlashSpec &, const SlashSpec &) = default;

    // The fixed table of the 20 built-in commands, in menu order; built once.
    static const QList<SlashSpec> &table();
    // The row named exactly `name` (case-sensitive, whole name), if any.
    static std::optional<SlashSpec> find(const QString &name);
    // One help entry per row, in table order.
    static QList<HelpEntry> helpEntries();
    // The rows the menu offers for the input text: none unless it starts with
    // "/" and holds no blank; else those whose name starts with the rest, in any case.
    static QList<SlashSpec> matches(const QString &inputText);
    // Whether the console line begins with "/" and the name of a row that
    // notifies when done; a prefix test, so a longer word counts too.
    static bool isNotifyWorthyLine(const QString &line);
    // The menu's symbol for a kind, and the help group it is listed under.
    static QString symbolName(SlashKind kind);
    static QString helpGroup(SlashKind kind);
};
