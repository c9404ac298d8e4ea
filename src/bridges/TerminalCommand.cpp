#include "bridges/TerminalCommand.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

QString withoutSpaces(const QString &text)
{
    QString out = text;
    out.remove(u' ');
    return out;
}

// The row just below the shell's echo of the typed line, or 0 when no part of
// that echo is on the screen. The echo may be broken over several rows and
// loses a blank that fell at a row's end, so it is looked for without blanks.
int rowAfterEcho(const QStringList &rows, int markerRow, const QString &id)
{
    const QString echoTail = withoutSpaces(TerminalCommand::marker(id) + QStringLiteral("_%d\\n' $?"));
    QString flat;
    QList<int> rowOfChar;
    for (int row = 0; row < markerRow; ++row) {
        const QString part = withoutSpaces(rows.at(row));
        flat += part;
        for (qsizetype i = 0; i < part.size(); ++i)
            rowOfChar.append(row);
    }
    const qsizetype at = flat.lastIndexOf(echoTail);
    if (at < 0)
        return 0;
    return rowOfChar.at(at + echoTail.size() - 1) + 1;
}

} // namespace

bool TerminalCommand::isUsableId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9._-]{1,128}\\z"));
    return pattern.match(id).hasMatch();
}

std::optional<TerminalRequest> TerminalCommand::parseRequest(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QLatin1String("id"));
    if (!id.isString() || !isUsableId(id.toString()))
        return std::nullopt;
    TerminalRequest request;
    request.id = id.toString();
    request.command = object.value(QLatin1String("command")).toString();
    const QJsonValue timeout = object.value(QLatin1String("timeout"));
    request.timeout = timeout.isDouble() ? timeout.toDouble() : DefaultTimeout;
    return request;
}

QString TerminalCommand::marker(const QString &id)
{
    return QLatin1String(MarkerPrefix) + id + QStringLiteral("__");
}

QString TerminalCommand::answerFileName(const QString &id)
{
    return QLatin1String(AnswerFilePrefix) + id + QStringLiteral(".json");
}

QString TerminalCommand::typedText(const TerminalRequest &request)
{
    const QString command = request.command.trimmed().isEmpty() ? QStringLiteral(":") : request.command;
    return command + QStringLiteral("; printf '\\n") + marker(request.id) + QStringLiteral("_%d\\n' $?\n");
}

std::optional<TerminalResult> TerminalCommand::findResult(const QStringList &rows, const QString &id)
{
    const QRegularExpression markerLine(QStringLiteral("\\A") + QRegularExpression::escape(marker(id))
                                        + QStringLiteral("_(\\d{1,18})\\z"));
    for (int row = 0; row < rows.size(); ++row) {
        const QRegularExpressionMatch match = markerLine.match(rows.at(row));
        if (!match.hasMatch())
            continue;
        const int first = rowAfterEcho(rows, row, id);
        TerminalResult result;
        result.output = rows.mid(first, row - first).join(u'\n').trimmed();
        result.exitCode = match.captured(1).toLongLong();
        return result;
    }
    return std::nullopt;
}

qint64 TerminalCommand::waitMs(double timeout)
{
    // NaN and infinities never reach a conversion: the clamp orders them.
    const double seconds
        = std::isnan(timeout) ? MinimumWaitSeconds : std::clamp(timeout, MinimumWaitSeconds, MaximumWaitSeconds);
    return qint64(seconds * 1000);
}

QString TerminalCommand::timeoutText(double timeout, const QString &screen)
{
    QString seconds;
    if (std::isfinite(timeout)) {
        // Truncated toward zero and written out in full, however large; never "-0".
        const double whole = std::trunc(timeout);
        seconds = QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
    } else {
        seconds = std::isnan(timeout) ? QStringLiteral("nan")
                  : timeout > 0       ? QStringLiteral("inf")
                                      : QStringLiteral("-inf");
    }
    return QStringLiteral("Command timed out after ") + seconds
           + QStringLiteral("s (it may still be running — check the visible Terminal panel). Partial screen:\n")
           + screen;
}

QByteArray TerminalCommand::finishedAnswer(const QString &id, const TerminalResult &result)
{
    return QJsonDocument(QJsonObject{{QLatin1String("id"), id},
                                     {QLatin1String("ok"), true},
                                     {QLatin1String("output"), result.output},
                                     {QLatin1String("exitCode"), result.exitCode}})
        .toJson(QJsonDocument::Compact);
}

QByteArray TerminalCommand::failedAnswer(const QString &id, const QString &error)
{
    return QJsonDocument(
               QJsonObject{{QLatin1String("id"), id}, {QLatin1String("ok"), false}, {QLatin1String("error"), error}})
        .toJson(QJsonDocument::Compact);
}
