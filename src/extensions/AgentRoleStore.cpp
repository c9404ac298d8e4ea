#include "extensions/AgentRoleStore.h"

#include "core/AssignIfChanged.h"
#include "extensions/AgentRoleSeeding.h"
#include "extensions/MarkdownFolder.h"
#include "project/ProjectRoot.h"

AgentRoleStore::AgentRoleStore(QString resourcesDir, QObject *parent)
    : QObject(parent)
    , m_resourcesDir(std::move(resourcesDir))
{
    reload();
}

QList<AgentRoleFile> AgentRoleStore::read(const QString &projectRoot, const QString &resourcesDir)
{
    seedBundledAgentRoles(projectRoot, resourcesDir);
    return MarkdownFolder::readRecords<AgentRoleFile>(projectRoot, QLatin1String(Folder));
}

void AgentRoleStore::reload()
{
    if (assignIfChanged(m_roles, read(currentProjectRootPath(), m_resourcesDir)))
        emit rolesChanged();
}

void AgentRoleStore::save(const QString &name, const QString &description, const QString &body,
                          const std::optional<QString> &existingFileName)
{
    const QString fileName = MarkdownFolder::fileNameToSave(existingFileName, AgentRoleFile::fileNameForName(name));
    const AgentRoleFile role{fileName, name, description, body};
    MarkdownFolder::write(currentProjectRootPath(), QLatin1String(Folder), fileName, role.render());
    reload();
}

void AgentRoleStore::remove(const AgentRoleFile &role)
{
    MarkdownFolder::remove(currentProjectRootPath(), QLatin1String(Folder), role.fileName);
    reload();
}
