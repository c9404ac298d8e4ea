/*
 * Turns a URL into the area of the app it names, and that area into a tab index. App-scheme links
 * and web links are read by separate branches that meet in one word table, so both kinds accept
 * the same words. Web links must first pass the domain check, which is built from the web site
 * setting.
 */
#include "app/DeepLink.h"

#include "config/SettingsTable.h"

#include <QFileInfo>

namespace {

std::optional<DeepLinkTarget> targetForWord(const QString &word)
{
    const QString w = word.toLower();
    if (w == QLatin1String("terminal") || w == QLatin1String("chat"))
        return DeepLinkTarget::conversation;
    if (w == QLatin1String("preview"))
        return DeepLinkTarget::preview;
    if (w == QLatin1String("design"))
        return DeepLinkTarget::design;
    if (w == QLatin1String("files"))
        return DeepLinkTarget::files;
    if (w == QLatin1String("settings"))
        return DeepLinkTarget::settings;
    if (w == QLatin1String("notebook") || w == QLatin1String("notebooks"))
        return DeepLinkTarget::notebook;
    return std::nullopt;
}

// Empty parts are dropped, so "/open//files/" gives "open" and "files" and a trailing slash does
// not change the last word.
QStringList pathComponents(const QUrl &url)
{
    return url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The domain itself or one of its subdomains; a host that merely ends in the
// same letters ("evilvantleagent.app") is someone else's.
bool isOnMakerDomain(const QString &host)
{
    const QString domain = makerWebDomain();
    const QString h = host.toLower();
    // Without this, an empty domain would equal the empty host of a URL that has none.
    if (h.isEmpty() || domain.isEmpty())
        return false;
    return h == domain || h.endsWith(QLatin1Char('.') + domain);
}

} // namespace

QString makerWebsite()
{
    return SettingsTable::makerWebsite.value();
}

QString makerWebDomain()
{
    return QUrl(makerWebsite()).host().toLower().remove(QRegularExpression(QStringLiteral("^www\\.")));
}

std::optional<DeepLinkTarget> parseDeepLink(const QUrl &url)
{
    if (url.scheme().toLower() == QLatin1String(AppURLScheme)) {
        // The word may stand as the host or, when the host is empty, as the first path component.
        if (!url.host().isEmpty())
            return targetForWord(url.host());
        const QStringList components = pathComponents(url);
        if (components.isEmpty())
            return std::nullopt;
        return targetForWord(components.first());
    }
    if (!isOnMakerDomain(url.host()))
        return std::nullopt;
    const QStringList components = pathComponents(url);
    if (!components.contains(QStringLiteral("open")))
        return std::nullopt;
    // The last component exists, since the list contains "open"; its final suffix is cut, so
    // "settings.html" reads as "settings". A path ending in "open" itself names no area.
    return targetForWord(QFileInfo(components.last()).completeBaseName());
}

int tabForDeepLink(DeepLinkTarget target)
{
    switch (target) {
    case DeepLinkTarget::conversation:
        return 0;
    case DeepLinkTarget::preview:
        return 1;
    case DeepLinkTarget::design:
        return 2;
    case DeepLinkTarget::files:
        return 3;
    case DeepLinkTarget::settings:
        return 4;
    case DeepLinkTarget::notebook:
        return 3;
    }
    return 0;
}
