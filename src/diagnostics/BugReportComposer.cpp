#include "diagnostics/BugReportComposer.h"

#include "core/AppLog.h"
#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "diagnostics/CrashReporter.h"
#include "diagnostics/LogTail.h"
#include "diagnostics/SupportMail.h"
#include "platform/SerialQueue.h"


namespace {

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

QStringList BugReportComposer::logLines() const
{
    QString tail;
    appLogQueue().sync([&tail] { tail = LogTail::read(appLogFileForToday(), LogLines); });
    // Keys and addresses never leave in a mail, whatever a log line holds.
    return CrashReporter::redact(tail).split(u'\n');
}

QString BugReportComposer::bodyWithLogs(const QString &body, const QStringList &lines, qsizetype dropped)
{
    QString text = body + QStringLiteral("\n\nLogs (tail):\n");
    if (dropped > 0)
        text += QStringLiteral("(%1 earlier log lines left out to fit the mail link)\n").arg(dropped);
    return text + lines.mid(dropped).join(u'\n');
}

QString BugReportComposer::mailBody() const
{
    const QString body = composeBody();
    if (!includeLogs)
        return body;
    const QStringList lines = logLines();
    const auto fits = [&](qsizetype dropped) {
        return encodedSize(supportMailURL(QString::fromLatin1(Subject), bodyWithLogs(body, lines, dropped)))
               <= MailLinkLimit;
    };
    // The fewest dropped lines that fit; all of them when even that is too long.
    qsizetype low = 0;
    qsizetype high = lines.size();
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (fits(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return bodyWithLogs(body, lines, low);
}

std::optional<QUrl> BugReportComposer::mailURL() const
{
    return supportMailURL(QString::fromLatin1(Subject), mailBody());
}

QString BugReportComposer::noMailProgramText()
{
    return QStringLiteral("No mail program opened. Set one up as your desktop's mail app, or write to ")
           + SupportMail::address() + u'.';
}

void BugReportComposer::send()
{
    const std::optional<QUrl> url = mailURL();
    const bool opened = url && m_openURL(*url);
    std::optional<QString> status = opened ? std::nullopt : std::optional(noMailProgramText());
    if (assignIfChanged(m_status, std::move(status)))
        emit statusChanged();
}
