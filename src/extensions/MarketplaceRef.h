#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One registered plugin marketplace: a GitHub repository with a
// ".claude-plugin/marketplace.json", reached by the alias the user types after "@".
struct MarketplaceRef
{
    QString id;
    QString alias;
    QString owner;
    QString repo;

    friend bool operator==(const MarketplaceRef &, const MarketplaceRef &) = default;

    QJsonObject toJson() const;
    // Missing keys read as "" (a missing id as a fresh one); a key of another
    // type gives none.
    static std::optional<MarketplaceRef> fromJson(const QJsonObject &object);
    // The first entry whose alias equals `alias` ignoring case.
    static std::optional<MarketplaceRef> findByAlias(const QList<MarketplaceRef> &marketplaces, const QString &alias);
};
