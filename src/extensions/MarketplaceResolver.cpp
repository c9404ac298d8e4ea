/*
 * Finds where a marketplace's plugin lives. The manifest is fetched and parsed into plugins, the
 * wanted name is looked up among them, and that plugin's "source" is turned into a RepoRef, either
 * inside the marketplace repository or in another one. Each step hands its failure on as a
 * MarketplaceError instead of throwing.
 */
#include "extensions/MarketplaceResolver.h"
#include "core/TextBlanks.h"
#include "core/TextTrim.h"

#include <QJsonArray>
#include <QJsonDocument>

QCoro::Task<Fetched<QList<MarketplaceResolver::Plugin>, MarketplaceError>>
MarketplaceResolver::fetchMarketplace(const GitHubReader &reader, RepoRef marketplace)
{
    using Result = Fetched<QList<Plugin>, MarketplaceError>;
    const Fetched<QString> text = co_await reader.fetchText(marketplace, QString::fromLatin1(ManifestPath));
    if (!text.ok())
        co_return Result::failed(MarketplaceError::fromReader(*text.error));
    // Text that is no JSON, or whose root is no object, gives an empty object here, so "plugins"
    // is undefined and the next check reports noManifest.
    const QJsonValue plugins = QJsonDocument::fromJson(text.value.toUtf8()).object().value(QStringLiteral("plugins"));
    if (!plugins.isArray())
        co_return Result::failed(MarketplaceError::noManifest());
    Result result;
    for (const QJsonValue &entry : plugins.toArray()) {
        // An entry that is no object fails the whole manifest, while an object without a string
        // "name" is only left out.
        if (!entry.isObject())
            co_return Result::failed(MarketplaceError::noManifest());
        if (const auto plugin = parseMarketplacePlugin(entry.toObject()))
            result.value.append(*plugin);
    }
    co_return result;
}

std::optional<MarketplaceResolver::Plugin> MarketplaceResolver::parseMarketplacePlugin(const QJsonObject &object)
{
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isString())
        return std::nullopt;
    const QJsonValue source = object.value(QStringLiteral("source"));
    // Only an absent "source" becomes "./"; a null one is passed on as null.
    return Plugin{name.toString(), object.value(QStringLiteral("description")).toString(),
                  source.isUndefined() ? QJsonValue(QStringLiteral("./")) : source};
}

Fetched<RepoRef, MarketplaceError>
MarketplaceResolver::repoRefForSource(const QJsonValue &source, const RepoRef &marketplace, const QString &webHost)
{
    using Result = Fetched<RepoRef, MarketplaceError>;
    if (source.isObject()) {
        const QJsonObject object = source.toObject();
        const QJsonValue url = object.value(QStringLiteral("url"));
        auto parsed = url.isString() ? RepoRef::parse(url.toString(), webHost) : std::nullopt;
        if (!parsed)
            return Result::failed(MarketplaceError::noManifest());
        // A non-empty "ref" beside the url wins over whatever ref the url itself gave.
        if (const QString ref = object.value(QStringLiteral("ref")).toString(); !ref.isEmpty())
            parsed->ref = ref;
        return Result{*parsed, std::nullopt};
    }
    // Null, numbers and other types mean the marketplace repository itself, as "./" does.
    if (!source.isString())
        return Result{marketplace, std::nullopt};
    const QString text = TextBlanks::trimmedSpacesAndTabs(source.toString());
    if (text.isEmpty() || text == u"." || text == u"./")
        return Result{marketplace, std::nullopt};
    RepoRef inMarketplace = marketplace;
    // Checked before RepoRef::parse so that a relative path is not taken for a repository:
    // "./plugins/lint" gives the subpath "plugins/lint".
    if (text.startsWith(u"./") || text.startsWith(u'/')) {
        inMarketplace.subpath = TextTrim::trimmedOf(text, u"./");
        return Result{inMarketplace, std::nullopt};
    }
    if (const auto other = RepoRef::parse(text, webHost))
        return Result{*other, std::nullopt};
    // Text that does not parse as a repository is taken as a path inside the marketplace.
    inMarketplace.subpath = text;
    return Result{inMarketplace, std::nullopt};
}

QCoro::Task<Fetched<RepoRef, MarketplaceError>>
MarketplaceResolver::resolveMarketplacePlugin(const GitHubReader &reader, QString name, RepoRef marketplace)
{
    using Result = Fetched<RepoRef, MarketplaceError>;
    const auto plugins = co_await fetchMarketplace(reader, marketplace);
    if (!plugins.ok())
        co_return Result::failed(*plugins.error);
    QStringList names;
    for (const Plugin &plugin : plugins.value) {
        // The comparison is exact, letter case included, and the first match wins. `names` is used
        // only when nothing matched, so by then it holds the full list for the message.
        if (plugin.name == name)
            co_return repoRefForSource(plugin.source, marketplace, reader.hosts().webHost);
        names.append(plugin.name);
    }
    co_return Result::failed(MarketplaceError::pluginNotFound(name, names));
}
