#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// One command the agent runtime asks to run in the integrated terminal.
struct TerminalRequest
{
    QString id;
    QString command;
    // Seconds, as the runtime sent them (any number).
    double timeout = 120;
};

// What a finished command left on the screen.
struct TerminalResult
{
    QString output;
    qint64 exitCode = 0;
};

// The texts of the terminal agent bridge: reading a request, what is typed,
// finding the marker line that ends a command, and the answers.
class TerminalCommand
{
public:
    static constexpr auto RequestFileName = "term_req.json";
    static constexpr auto AnswerFilePrefix = "term_resp_";
    static constexpr auto MarkerPrefix = "__VANTLE_DONE_";
    static constexpr auto NoTerminalError
        = "No Terminal panel is open. Ask the user to open the integrated Terminal panel first, then retry.";
    static constexpr auto NoShellError = "Terminal shell process isn't running.";
    static constexpr double DefaultTimeout = 120;
    static constexpr double MinimumWaitSeconds = 5;
    // The longest wait; longer timeouts are named as asked but waited this long.
    static constexpr double MaximumWaitSeconds = 7 * 24 * 3600;

    // The request in `json`, or nothing when it is not an object with a
    // usable "id" (a string of 1 to 128 letters, digits, ".", "_" or "-").
    static std::optional<TerminalRequest> parseRequest(const QByteArray &json);
    static bool isUsableId(const QString &id);

    static QString marker(const QString &id);
    static QString answerFileName(const QString &id);
    // The command, then a printf of the marker and the exit status, then a
    // line feed. A blank command types ":" so that the marker still comes.
    static QString typedText(const TerminalRequest &request);

    // The command's result when the marker line of `id` is among `rows`.
    static std::optional<TerminalResult> findResult(const QStringList &rows, const QString &id);

    static qint64 waitMs(double timeout);
    static QString timeoutText(double timeout, const QString &screen);

    static QByteArray finishedAnswer(const QString &id, const TerminalResult &result);
    static QByteArray failedAnswer(const QString &id, const QString &error);
};
