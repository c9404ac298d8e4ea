#include "extensions/HookStore.h"

#include "config/AccountScope.h"
#include "config/RecordsById.h"
#include "core/AssignIfChanged.h"

#include <QJsonDocument>

HookStore::HookStore(AccountScope &scope, QObject *parent)
    : QObject(parent)
{
    load();
    connect(&scope, &AccountScope::accountScopeChanged, this, &HookStore::load, Qt::QueuedConnection);
}

void HookStore::setHooks(const QList<Hook> &hooks)
{
    if (assignIfChanged(m_hooks, hooks))
        emit hooksChanged();
}

void HookStore::load()
{
    setHooks(m_stored.load());
}

void HookStore::save()
{
    m_stored.save(m_hooks);
}

void HookStore::upsert(const Hook &hook)
{
    QList<Hook> updated = m_hooks;
    RecordsById::upsert(updated, hook);
    setHooks(updated);
    save();
}

void HookStore::setEnabled(const QString &id, bool enabled)
{
    QList<Hook> updated = m_hooks;
    if (!RecordsById::edit(updated, id, [&](Hook &hook) { hook.enabled = enabled; }))
        return;
    setHooks(updated);
    save();
}

void HookStore::remove(const QString &id)
{
    QList<Hook> kept = m_hooks;
    RecordsById::remove(kept, id);
    setHooks(kept);
    save();
}

QList<Hook> HookStore::enabledHooks(HookEvent event) const
{
    return Hook::enabledOf(m_hooks, event);
}
