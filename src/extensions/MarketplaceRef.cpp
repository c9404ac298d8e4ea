/*
 * Converts a marketplace entry to and from JSON under the same four keys, and looks entries up by
 * alias.
 */
#include "extensions/MarketplaceRef.h"

#include <QUuid>

QJsonObject MarketplaceRef::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("alias"), alias},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("repo"), repo}};
}

std::optional<MarketplaceRef> MarketplaceRef::fromJson(const QJsonObject &object)
{
    MarketplaceRef made;
    // Pairs each key with the member it fills, so all four get the same type check.
    for (auto [key, field] : {std::pair{"id", &made.id}, std::pair{"alias", &made.alias},
                              std::pair{"owner", &made.owner}, std::pair{"repo", &made.repo}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString())
            return std::nullopt;
        *field = value.toString();
    }
    // An id stored as "" is kept; only an absent or null one is replaced, and by a new value at
    // each read until the entry is saved.
    if (!object.contains(QStringLiteral("id")) || object.value(QStringLiteral("id")).isNull())
        made.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return made;
}

std::optional<MarketplaceRef> MarketplaceRef::findByAlias(const QList<MarketplaceRef> &marketplaces,
                                                          const QString &alias)
{
    // Lower-cased once here, then compared with each alias in list order.
    const QString wanted = alias.toLower();
    for (const MarketplaceRef &marketplace : marketplaces) {
        if (marketplace.alias.toLower() == wanted)
            return marketplace;
    }
    return std::nullopt;
}
