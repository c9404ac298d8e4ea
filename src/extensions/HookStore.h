#pragma once

#include "config/StoredList.h"
#include "extensions/Hook.h"

#include <QList>
#include <QObject>

class AccountScope;

// The account's prompt hooks, kept as one JSON array in the account scope's
// defaults and reloaded when the scope changes. An entry that cannot be read
// is skipped and written back unchanged; a stored value that is no array is
// set aside before a save replaces it. Window thread only.
class HookStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<Hook> hooks READ hooks WRITE setHooks NOTIFY hooksChanged)

public:
    static constexpr auto kList = "hooks.list";
    // Where a stored value that is no list of hooks is kept before a save replaces it.
    static constexpr auto kListSetAside = "hooks.list.unreadable";

    explicit HookStore(AccountScope &scope, QObject *parent = nullptr);

    QList<Hook> hooks() const { return m_hooks; }
    // Replaces the list without saving (the page's delete writes it, then saves).
    void setHooks(const QList<Hook> &hooks);

    void load();
    void save();
    // Replaces the first hook of the same id or appends it, then saves.
    void upsert(const Hook &hook);
    // Sets the flag of the first hook with that id and saves; nothing for an unknown id.
    void setEnabled(const QString &id, bool enabled);
    // Removes every hook with that id and saves.
    void remove(const QString &id);

    // The enabled hooks of `event`, in list order.
    QList<Hook> enabledHooks(HookEvent event) const;

signals:
    void hooksChanged();

private:
    QList<Hook> m_hooks;
    StoredList<Hook> m_stored{{kList, kListSetAside}, "Hooks"};
};
