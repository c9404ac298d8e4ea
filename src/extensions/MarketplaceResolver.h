#pragma once

#include "extensions/GitHubReader.h"
#include "extensions/MarketplaceError.h"
#include "project/RepoRef.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Resolves a plugin name within a marketplace repository to the repository
// location of that plugin, from the marketplace's ".claude-plugin/marketplace.json".
// Only "plugins" and, in each of its objects, "name", "description" and the
// "url" and "ref" of "source" are read.
class MarketplaceResolver
{
public:
    static constexpr auto ManifestPath = ".claude-plugin/marketplace.json";

    struct Plugin
    {
        QString name;
        QString description;
        QJsonValue source; // "./" when the entry has none
    };

    static QCoro::Task<Fetched<QList<Plugin>, MarketplaceError>> fetchMarketplace(const GitHubReader &reader,
                                                                                  RepoRef marketplace);
    static std::optional<Plugin> parseMarketplacePlugin(const QJsonObject &object);
    // The plugin's repository for its "source"; `webHost` is the one RepoRef::parse knows.
    static Fetched<RepoRef, MarketplaceError> repoRefForSource(const QJsonValue &source, const RepoRef &marketplace,
                                                               const QString &webHost);
    static QCoro::Task<Fetched<RepoRef, MarketplaceError>> resolveMarketplacePlugin(const GitHubReader &reader,
                                                                                    QString name, RepoRef marketplace);
};
