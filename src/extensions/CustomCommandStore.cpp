#include "extensions/CustomCommandStore.h"

#include "core/AccountScope.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>

CustomCommandStore &CustomCommandStore::shared()
{
    static CustomCommandStore *const store = [] {
        auto *made = new CustomCommandStore;
        if (auto *app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return *store;
}

CustomCommandStore::CustomCommandStore(QObject *parent)
    : QObject(parent)
{
    load();
    connect(&AccountScope::shared(), &AccountScope::accountScopeChanged, this, &CustomCommandStore::load,
            Qt::QueuedConnection);
}

void CustomCommandStore::setCommands(const QList<CustomCommand> &commands)
{
    if (commands == m_commands)
        return;
    m_commands = commands;
    emit commandsChanged();
}

void CustomCommandStore::load()
{
    m_unreadableEntries = {};
    m_storedValueUnreadable = false;
    QList<CustomCommand> loaded;
    const QVariant stored = scopedDefaults().value(QString::fromLatin1(kList));
    if (stored.isValid()) {
        const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
        m_storedValueUnreadable = !document.isArray();
        // One bad entry costs only itself, not the whole list.
        for (const QJsonValue &entry : document.array()) {
            const auto command = entry.isObject() ? CustomCommand::fromJson(entry.toObject()) : std::nullopt;
            if (command)
                loaded.append(*command);
            else
                m_unreadableEntries.append(entry);
        }
    }
    setCommands(loaded);
}

void CustomCommandStore::save()
{
    UserDefaults &suite = scopedDefaults();
    if (m_storedValueUnreadable) {
        suite.setValue(QString::fromLatin1(kListSetAside), suite.value(QString::fromLatin1(kList)));
        m_storedValueUnreadable = false;
    }
    QJsonArray array;
    for (const CustomCommand &command : m_commands)
        array.append(command.toJson());
    for (const QJsonValue &entry : m_unreadableEntries)
        array.append(entry);
    suite.setValue(QString::fromLatin1(kList), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void CustomCommandStore::upsert(CustomCommand command)
{
    command.name = CustomCommand::normalizeName(command.name);
    QList<CustomCommand> updated = m_commands;
    const auto same = std::find_if(updated.begin(), updated.end(),
                                   [&](const CustomCommand &existing) { return existing.id == command.id; });
    if (same != updated.end())
        *same = command;
    else
        updated.append(command);
    setCommands(updated);
    save();
}

void CustomCommandStore::setEnabled(const QString &id, bool enabled)
{
    QList<CustomCommand> updated = m_commands;
    const auto same = std::find_if(updated.begin(), updated.end(),
                                   [&](const CustomCommand &existing) { return existing.id == id; });
    if (same == updated.end())
        return;
    same->enabled = enabled;
    setCommands(updated);
    save();
}

void CustomCommandStore::remove(const QString &id)
{
    QList<CustomCommand> kept = m_commands;
    kept.removeIf([&](const CustomCommand &command) { return command.id == id; });
    setCommands(kept);
    save();
}

std::optional<CustomCommand> CustomCommandStore::lookup(const QString &typedName) const
{
    return CustomCommand::findEnabled(m_commands, typedName);
}
