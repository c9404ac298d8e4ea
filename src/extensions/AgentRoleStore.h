#pragma once

#include "extensions/AgentRoleFile.h"

#include "platform/AppPaths.h"

#include <QList>
#include <QObject>

#include <optional>

// The agent roles of the current project: the role files of its
// ".vantle/agents/" folder, sorted by name. Every reload first seeds the
// roles that ship with the program. The project root is read afresh for each
// operation; the list is not watched and changes only on reload. File
// failures are silent: the reload shows the folder as it is. Window thread only.
class AgentRoleStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<AgentRoleFile> roles READ roles NOTIFY rolesChanged)

public:
    static constexpr auto Folder = ".vantle/agents";

    // `resourcesDir` holds the "agent-roles" folder that is seeded.
    explicit AgentRoleStore(QString resourcesDir = AppPaths::resourcesDir(), QObject *parent = nullptr);

    QList<AgentRoleFile> roles() const { return m_roles; }

    void reload();
    // What reload() reads, from any thread: seeds the bundled agent roles
    // into the project, then reads its folder.
    static QList<AgentRoleFile> read(const QString &projectRoot, const QString &resourcesDir = AppPaths::resourcesDir());
    // Writes the role under `existingFileName` when given, else under the
    // file name of its name (replacing a file of that name), then reloads.
    void save(const QString &name, const QString &description, const QString &body,
              const std::optional<QString> &existingFileName = std::nullopt);
    // Removes the role's file (only a plain name inside the folder), then reloads.
    void remove(const AgentRoleFile &role);

signals:
    void rolesChanged();

private:
    QString m_resourcesDir;
    QList<AgentRoleFile> m_roles;
};
