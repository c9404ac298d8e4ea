#include "diagnostics/SupportMail.h"

#include "diagnostics/CrashReporter.h"
#include "diagnostics/SystemInfo.h"
#include "platform/MailProgram.h"

#include <QDesktopServices>

namespace {

QByteArray mailValue(const QString &text)
{
    // Every line break is sent as CRLF, as mail bodies carry them.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return lines.toUtf8().toPercentEncoding();
}

} // namespace

std::optional<QUrl> supportMailURL(const QString &subject, const QString &body)
{
    const QByteArray encoded
        = QByteArray("mailto:") + SupportMail::Address + "?subject=" + mailValue(subject) + "&body=" + mailValue(body);
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString supportMailFooter()
{
    return QStringLiteral("\n\n—\nVantleAgent ") + CrashReporter::appBuildString() + u'\n' + SystemInfo::osName()
           + QStringLiteral(", ") + SystemInfo::osVersion();
}

std::optional<QUrl> feedbackMailURL()
{
    return supportMailURL(QStringLiteral("VantleAgent feedback"), supportMailFooter());
}

bool openMailLink(const QUrl &link)
{
    return desktopHasMailProgram() && QDesktopServices::openUrl(link);
}
