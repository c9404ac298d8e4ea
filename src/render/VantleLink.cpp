#include "render/VantleLink.h"

#include "core/AppLog.h"
#include "core/TextTrim.h"
#include "render/WebSchemes.h"

#include <QUrlQuery>

namespace {
// The first query item of that name, percent escapes decoded ("+" stays).
QString firstQueryValue(const QUrl &url, const QString &name)
{
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    for (const auto &item : query.queryItems(QUrl::FullyEncoded)) {
        if (item.first == name)
            return QUrl::fromPercentEncoding(item.second.toUtf8());
    }
    return {};
}
} // namespace

bool VantleLink::isCommandLink(const QUrl &url)
{
    return url.scheme() == QLatin1String(WebSchemes::Command);
}

bool VantleLink::isSafeHelpTopic(const QString &topic)
{
    for (const QChar c : topic) {
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
                          || c == u'.' || c == u'-' || c == u'/';
        if (!safe)
            return false;
    }
    return true;
}

std::optional<VantleLink> VantleLink::parse(const QUrl &url)
{
    if (!isCommandLink(url))
        return std::nullopt;
    const QString host = url.host(QUrl::FullyDecoded);
    if (host == QLatin1String("help")) {
        const QString topic = TextTrim::trimmedOf(url.path(QUrl::FullyDecoded), u"/");
        if (topic.isEmpty())
            return VantleLink{Kind::help, QStringLiteral("help")};
        if (!isSafeHelpTopic(topic)) {
            appLog(QStringLiteral("🚫 HTMLCard: help link with an unsafe topic ignored"));
            return std::nullopt;
        }
        return VantleLink{Kind::help, QStringLiteral("help ") + topic};
    }
    if (host == QLatin1String("act")) {
        const QString value = firstQueryValue(url, QStringLiteral("a"));
        if (value.isEmpty())
            return std::nullopt;
        return VantleLink{Kind::act, value};
    }
    if (host == QLatin1String("fill")) {
        const QString value = firstQueryValue(url, QStringLiteral("text"));
        if (value.isEmpty())
            return std::nullopt;
        return VantleLink{Kind::fill, value};
    }
    return std::nullopt;
}
