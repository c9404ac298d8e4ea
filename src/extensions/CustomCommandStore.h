#pragma once

#include "config/StoredList.h"
#include "extensions/CustomCommand.h"

#include <QList>
#include <QObject>

#include <optional>

class AccountScope;

// The account's custom slash commands, kept as one JSON array in the account
// scope's defaults and reloaded when the scope changes. Window thread only.
class CustomCommandStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<CustomCommand> commands READ commands WRITE setCommands NOTIFY commandsChanged)

public:
    static constexpr auto kList = "custom.commands";
    // Where a stored value that is no list of commands is kept before a save replaces it.
    static constexpr auto kListSetAside = "custom.commands.unreadable";

    explicit CustomCommandStore(AccountScope &scope, QObject *parent = nullptr);

    QList<CustomCommand> commands() const { return m_commands; }
    // Replaces the list without saving (the page's delete writes it, then saves).
    void setCommands(const QList<CustomCommand> &commands);

    void load();
    void save();
    // Normalises the name, replaces the command of the same id or appends it, saves.
    void upsert(CustomCommand command);
    // Sets the flag of the command with that id and saves; nothing for an unknown id.
    void setEnabled(const QString &id, bool enabled);
    // Removes every command with that id and saves.
    void remove(const QString &id);

    // The first enabled command whose normal name is the typed name's normal form.
    std::optional<CustomCommand> lookup(const QString &typedName) const;

signals:
    void commandsChanged();

private:
    QList<CustomCommand> m_commands;
    StoredList<CustomCommand> m_stored{{kList, kListSetAside}, "Custom commands"};
};
