#pragma once

#include "config/StoredList.h"
#include "extensions/MarketplaceRef.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AccountScope;

// The account's registered plugin marketplaces, in registration order, kept
// as one JSON array in the account scope's defaults and reloaded when the
// scope changes. An entry that cannot be read is skipped and written back
// unchanged. Window thread only.
class MarketplaceStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<MarketplaceRef> marketplaces READ marketplaces NOTIFY marketplacesChanged)

public:
    static constexpr auto kList = "plugin.marketplaces";

    explicit MarketplaceStore(AccountScope &scope, QObject *parent = nullptr);

    QList<MarketplaceRef> marketplaces() const { return m_marketplaces; }
    void load();
    void save();
    // Replaces the entry whose alias equals the effective alias (the given
    // one when non-empty, else `repo`) ignoring case, in place and with its
    // id; else appends a new one. Then saves.
    void addOrReplace(const QString &owner, const QString &repo, const std::optional<QString> &alias = std::nullopt);
    // The first entry whose alias equals `alias` ignoring case.
    std::optional<MarketplaceRef> find(const QString &alias) const;

signals:
    void marketplacesChanged();

private:
    void publish(const QList<MarketplaceRef> &marketplaces);

    QList<MarketplaceRef> m_marketplaces;
    // A stored value that is no list is replaced at the next save.
    StoredList<MarketplaceRef> m_stored{{kList}, "Plugin marketplaces"};
};
