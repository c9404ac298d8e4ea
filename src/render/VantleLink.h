#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A link of the app's command scheme, decoded. Pages link "vantle://help/topic",
// "vantle://act?a=<action JSON>" and "vantle://fill?text=<text>"; the host
// screen runs the command instead of navigating.
struct VantleLink
{
    enum class Kind { help, act, fill };

    Kind kind = Kind::help;
    // help: the console line ("help" or "help <topic>"); act: the action's
    // JSON; fill: the text for the input field.
    QString argument;

    // Whether the URL is of the command scheme at all (exact, case-sensitive):
    // such a navigation is always cancelled, command or not.
    static bool isCommandLink(const QUrl &url);
    // The command of a link; nothing for other hosts, missing or empty query
    // values, and help topics with characters a console line must not get.
    static std::optional<VantleLink> parse(const QUrl &url);
    // A help topic may hold letters, digits, "_", ".", "-" and inner "/".
    static bool isSafeHelpTopic(const QString &topic);
};
