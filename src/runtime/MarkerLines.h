#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The grammar of the runtime's marker lines: a line whose text, with blanks
// (spaces, tabs and other space separators, never line breaks) trimmed from
// both ends, begins with a marker word. The step that reads a marker removes
// the whole line, also when its payload is empty or unreadable.
class MarkerLines
{
public:
    static constexpr auto Feel = "@@FEEL@@";
    static constexpr auto Say = "@@SAY@@";
    static constexpr auto Image = "@@IMAGE@@";
    static constexpr auto Tool = "@@TOOL@@";
    static constexpr auto Serve = "@@SERVE@@";

    static bool isBlank(QChar c);
    static QString trimBlanks(const QString &text);

    // The payload (blank-trimmed) when `line` is a marker line of `marker`.
    static std::optional<QString> payload(const QString &line, const QString &marker);
};
