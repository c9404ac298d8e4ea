#include "extensions/MarketplaceStore.h"

#include "core/AccountScope.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

MarketplaceStore &MarketplaceStore::shared()
{
    static MarketplaceStore *const store = [] {
        auto *made = new MarketplaceStore;
        if (auto *app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return *store;
}

MarketplaceStore::MarketplaceStore(QObject *parent)
    : QObject(parent)
{
    load();
    connect(&AccountScope::shared(), &AccountScope::accountScopeChanged, this, &MarketplaceStore::load,
            Qt::QueuedConnection);
}

void MarketplaceStore::publish(const QList<MarketplaceRef> &marketplaces)
{
    if (marketplaces == m_marketplaces)
        return;
    m_marketplaces = marketplaces;
    emit marketplacesChanged();
}

void MarketplaceStore::load()
{
    m_unreadableEntries = {};
    QList<MarketplaceRef> loaded;
    const QJsonDocument document
        = QJsonDocument::fromJson(scopedDefaults().value(QString::fromLatin1(kList)).toByteArray());
    // One bad entry costs only itself, and is written back as it was.
    for (const QJsonValue &entry : document.array()) {
        const auto marketplace = entry.isObject() ? MarketplaceRef::fromJson(entry.toObject()) : std::nullopt;
        if (marketplace)
            loaded.append(*marketplace);
        else
            m_unreadableEntries.append(entry);
    }
    publish(loaded);
}

void MarketplaceStore::save()
{
    QJsonArray array;
    for (const MarketplaceRef &marketplace : m_marketplaces)
        array.append(marketplace.toJson());
    for (const QJsonValue &entry : m_unreadableEntries)
        array.append(entry);
    scopedDefaults().setValue(QString::fromLatin1(kList), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<MarketplaceRef> MarketplaceStore::find(const QString &alias) const
{
    return MarketplaceRef::findByAlias(m_marketplaces, alias);
}

void MarketplaceStore::addOrReplace(const QString &owner, const QString &repo, const std::optional<QString> &alias)
{
    const QString effective = alias && !alias->isEmpty() ? *alias : repo;
    QList<MarketplaceRef> updated = m_marketplaces;
    const auto same = std::find_if(updated.begin(), updated.end(), [&](const MarketplaceRef &existing) {
        return existing.alias.toLower() == effective.toLower();
    });
    if (same != updated.end())
        *same = MarketplaceRef{same->id, effective, owner, repo};
    else
        updated.append(
            MarketplaceRef{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), effective, owner, repo});
    publish(updated);
    save();
}
