#include "extensions/CustomCommandStore.h"

#include "config/AccountScope.h"
#include "config/RecordsById.h"
#include "core/AssignIfChanged.h"

#include <QJsonDocument>

CustomCommandStore::CustomCommandStore(AccountScope &scope, QObject *parent)
    : QObject(parent)
{
    load();
    connect(&scope, &AccountScope::accountScopeChanged, this, &CustomCommandStore::load, Qt::QueuedConnection);
}

void CustomCommandStore::setCommands(const QList<CustomCommand> &commands)
{
    if (assignIfChanged(m_commands, commands))
        emit commandsChanged();
}

void CustomCommandStore::load()
{
    setCommands(m_stored.load());
}

void CustomCommandStore::save()
{
    m_stored.save(m_commands);
}

void CustomCommandStore::upsert(CustomCommand command)
{
    command.name = CustomCommand::normalizeName(command.name);
    QList<CustomCommand> updated = m_commands;
    RecordsById::upsert(updated, command);
    setCommands(updated);
    save();
}

void CustomCommandStore::setEnabled(const QString &id, bool enabled)
{
    QList<CustomCommand> updated = m_commands;
    if (!RecordsById::edit(updated, id, [&](CustomCommand &command) { command.enabled = enabled; }))
        return;
    setCommands(updated);
    save();
}

void CustomCommandStore::remove(const QString &id)
{
    QList<CustomCommand> kept = m_commands;
    RecordsById::remove(kept, id);
    setCommands(kept);
    save();
}

std::optional<CustomCommand> CustomCommandStore::lookup(const QString &typedName) const
{
    return CustomCommand::findEnabled(m_commands, typedName);
}
