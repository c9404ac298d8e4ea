/*
 * Keeps the marketplace list in memory in step with the stored one. Loading and editing both go
 * through publish, which signals only a real change; an edit is then saved from the member list.
 */
#include "extensions/MarketplaceStore.h"

#include "config/AccountScope.h"
#include "core/AssignIfChanged.h"

#include <QUuid>

#include <algorithm>

MarketplaceStore::MarketplaceStore(AccountScope &scope, QObject *parent)
    : QObject(parent)
{
    load();
    // Queued, so the reload runs from the event loop and not inside the scope's own signal.
    connect(&scope, &AccountScope::accountScopeChanged, this, &MarketplaceStore::load, Qt::QueuedConnection);
}

void MarketplaceStore::publish(const QList<MarketplaceRef> &marketplaces)
{
    if (assignIfChanged(m_marketplaces, marketplaces))
        emit marketplacesChanged();
}

void MarketplaceStore::load()
{
    publish(m_stored.load());
}

void MarketplaceStore::save()
{
    m_stored.save(m_marketplaces);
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
    // The old id is carried into the new value, while the alias takes the letter case given now.
    if (same != updated.end())
        *same = MarketplaceRef{same->id, effective, owner, repo};
    else
        updated.append(
            MarketplaceRef{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), effective, owner, repo});
    // Publish must come first: save writes m_marketplaces, not `updated`.
    publish(updated);
    save();
}
