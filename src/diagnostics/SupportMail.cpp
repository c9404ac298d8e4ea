/*
 * Builds mailto links to the support team and hands them to the desktop. Stored settings are
 * checked at each call and replaced by built-in defaults when they do not pass.
 */
#include "diagnostics/SupportMail.h"

#include "config/SettingsStore.h"
#include "config/SettingsTable.h"
#include "diagnostics/CrashReporter.h"
#include "diagnostics/SystemInfo.h"
#include "platform/MailProgram.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace {

QByteArray mailValue(const QString &text)
{
    // Every line break is sent as CRLF, as mail bodies carry them.
    QString lines = text;
    // Folding to \n comes first, so an existing \r\n does not turn into two breaks: "a\r\nb\rc"
    // ends as "a%0D%0Ab%0D%0Ac".
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return lines.toUtf8().toPercentEncoding();
}

} // namespace

namespace SupportMail {

QString address()
{
    // Letters a mailto link reads as structure are not taken: a stored value
    // cannot add a header or a second recipient.
    static const QRegularExpression plainAddress(QStringLiteral(R"(^[^\s@?&#/:;,<>"%]+@[^\s@?&#/:;,<>"%]+$)"));
    // Trimmed first, because the pattern takes no whitespace and a stray trailing space would
    // otherwise bring the default.
    const QString stored = SettingsTable::supportEmail.value().trimmed();
    return plainAddress.match(stored).hasMatch() ? stored : QString::fromLatin1(SettingsStore::DefaultSupportEmail);
}

QUrl helpCenter()
{
    const QUrl stored(SettingsTable::helpCenterURL.value().trimmed(), QUrl::StrictMode);
    // QUrl stores a scheme in lower case, so "HTTPS" passes too.
    const bool web = stored.scheme() == u"https" || stored.scheme() == u"http";
    if (stored.isValid() && web && !stored.host().isEmpty())
        return stored;
    return QUrl(QString::fromLatin1(SettingsStore::DefaultHelpCenterURL));
}

} // namespace SupportMail

std::optional<QUrl> supportMailURL(const QString &subject, const QString &body)
{
    // The @ stays unencoded so the address keeps its separator; other reserved letters in it are
    // encoded.
    const QByteArray encoded
        = "mailto:" + SupportMail::address().toUtf8().toPercentEncoding("@") + "?subject=" + mailValue(subject)
          + "&body=" + mailValue(body);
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
    // The check runs first, so without a mail program openUrl() is not called.
    return desktopHasMailProgram() && QDesktopServices::openUrl(link);
}
