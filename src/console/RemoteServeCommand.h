#pragma once

#include "console/LaptopCommandClient.h"
#include "runtime/ConsoleReply.h"

#include <QStringList>

#include <functional>
#include <memory>

// The `remote` sub-commands that run a small Flask app of the project on the
// laptop (`serve`, `serve stop`) and show any web address in the Preview tab
// (`preview`). The laptop command is built from fixed text, a port of digits
// only and a shell-quoted app name, so no value can end it early.
class RemoteServeCommand
{
public:
    static constexpr auto DefaultApp = "app.py";
    static constexpr auto DefaultPort = "5000";

    // `words` are the line's words after "serve"; `client` may be null.
    static ConsoleReply serve(const QStringList &words, LaptopCommandClient *client);
    // `words` are the line's words after "preview".
    static ConsoleReply preview(const QStringList &words);

    // The laptop commands, for a port of digits.
    static QString startCommand(const QString &app, const QString &port);
    static QString stopCommand(const std::optional<QString> &port);
    // The card text after a start, with the log's last lines.
    static QString startedText(const QString &app, const QString &port, const QString &tail);
    // `word` as one shell word: as it is when it holds only characters the
    // shell takes literally, else in single quotes.
    static QString shellWord(const QString &word);
    static bool isPort(const QString &word);
};
