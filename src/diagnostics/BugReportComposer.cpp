/*
 * Turns the typed fields, and on request a redacted log tail, into a mail link and passes it to an
 * opener. send() starts the chain: mailURL() builds on mailBody(), which composes the text at once
 * and fits the log lines on the log queue, and showSent() records the outcome. Since the fields
 * are copied before any waiting, edits made meanwhile do not reach that mail.
 */
#include "diagnostics/BugReportComposer.h"

#include "core/AppLog.h"
#include "core/AppLogRead.h"
#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "diagnostics/CrashReporter.h"
#include "diagnostics/LogTail.h"
#include "diagnostics/SupportMail.h"

namespace {

// Empty text counts as blank too.
bool isBlankText(const QString &text)
{
    for (const QChar c : text) {
        if (!TextBlanks::isBlank(c) && c != u'\n' && c != u'\r')
            return false;
    }
    return true;
}

qsizetype encodedSize(const std::optional<QUrl> &url)
{
    return url ? url->toEncoded().size() : 0;
}

QStringList logLines()
{
    // Keys and addresses never leave in a mail, whatever a log line holds.
    return CrashReporter::redact(LogTail::read(appLogFileForToday(), BugReportComposer::LogLines)).split(u'\n');
}

} // namespace

BugReportComposer::BugReportComposer(QObject *parent)
    : QObject(parent)
    , m_openURL(&openMailLink)
{
}

bool BugReportComposer::canSend() const
{
    return !isBlankText(description);
}

QString BugReportComposer::composeBody() const
{
    return QStringLiteral("Description:\n") + description + QStringLiteral("\n\nSteps to reproduce:\n") + steps
           + QStringLiteral("\n\nExpected:\n") + expected + QStringLiteral("\n\nActual:\n") + actual
           + QStringLiteral("\n\nAttempts to fix:\n") + attempts + supportMailFooter();
}

QString BugReportComposer::bodyWithLogs(const QString &body, const QStringList &lines, qsizetype dropped)
{
    QString text = body + QStringLiteral("\n\nLogs (tail):\n");
    if (dropped > 0)
        text += QStringLiteral("(%1 earlier log lines left out to fit the mail link)\n").arg(dropped);
    // Drops from the front, where the oldest lines are: 200 lines with 50 dropped leave the 150
    // newest.
    return text + lines.mid(dropped).join(u'\n');
}

QFuture<QString> BugReportComposer::mailBody() const
{
    const QString body = composeBody();
    if (!includeLogs)
        return QtFuture::makeReadyFuture(body);
    // Captures the text and not the composer, which may therefore be destroyed while the log is
    // read.
    return readOnAppLogQueue([body] { return fittedBody(body, logLines()); });
}

QString BugReportComposer::fittedBody(const QString &body, const QStringList &lines)
{
    // Measures the encoded link, not the plain text, since percent-encoding can turn one character
    // into three bytes or more. The note about dropped lines is part of the measure.
    const auto fits = [&](qsizetype dropped) {
        return encodedSize(supportMailURL(QString::fromLatin1(Subject), bodyWithLogs(body, lines, dropped)))
               <= MailLinkLimit;
    };
    // The fewest dropped lines that fit; all of them when even that is too long.
    qsizetype low = 0;
    qsizetype high = lines.size();
    // If 30 of 200 lines must go, the probes at 100 and 50 fit and lower high, 25 does not and
    // raises low to 26, then 38, 32, 29, 31 and 30 close in on 30.
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (fits(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return bodyWithLogs(body, lines, low);
}

QFuture<std::optional<QUrl>> BugReportComposer::mailURL() const
{
    return mailBody().then([](const QString &body) { return supportMailURL(QString::fromLatin1(Subject), body); });
}

QString BugReportComposer::noMailProgramText()
{
    return QStringLiteral("No mail program opened. Set one up as your desktop's mail app, or write to ")
           + SupportMail::address() + u'.';
}

void BugReportComposer::send()
{
    // The mail program asked for when Send was pressed.
    deliverWhenReady(this, mailURL(),
                     [this, open = m_openURL](const std::optional<QUrl> &url) { showSent(url && open(*url)); });
}

void BugReportComposer::showSent(bool opened)
{
    // Success clears the message of an earlier failure. Two failures in a row emit statusChanged()
    // once but sent() twice.
    std::optional<QString> status = opened ? std::nullopt : std::optional(noMailProgramText());
    if (assignIfChanged(m_status, std::move(status)))
        emit statusChanged();
    emit sent();
}
