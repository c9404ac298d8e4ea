#include "extensions/AgentRoleStore.h"

#include "core/AssignIfChanged.h"
#include "extensions/AgentRoleSeeding.h"
#include "extensions/FrontMatterText.h"
#include "extensions/MarkdownFolder.h"
#include "project/ProjectFiles.h"
#include "project/ProjectRoot.h"

#include <algorithm>

AgentRoleStore::AgentRoleStore(QString resourcesDir, QObject *parent)
    : QObject(parent)
    , m_resourcesDir(std::move(resourcesDir))
{
    reload();
}

void AgentRoleStore::sortByName(QList<AgentRoleFile> &roles)
{
    std::stable_sort(roles.begin(), roles.end(), [](const AgentRoleFile &a, const AgentRoleFile &b) {
        return FrontMatterText::sortKey(a.name) < FrontMatterText::sortKey(b.name);
    });
}

QList<AgentRoleFile> AgentRoleStore::read(const QString &projectRoot, const QString &resourcesDir)
{
    seedBundledAgentRoles(projectRoot, resourcesDir);
    QList<AgentRoleFile> roles;
    for (const MarkdownFolder::Entry &entry : MarkdownFolder::read(projectRoot, QLatin1String(Folder)))
        roles.append(AgentRoleFile::parse(entry.text, entry.fileName));
    sortByName(roles);
    return roles;
}

void AgentRoleStore::reload()
{
    if (assignIfChanged(m_roles, read(currentProjectRootPath(), m_resourcesDir)))
        emit rolesChanged();
}

void AgentRoleStore::save(const QString &name, const QString &description, const QString &body,
                          const std::optional<QString> &existingFileName)
{
    const ProjectFiles files(currentProjectRootPath());
    // An unsaved record's empty file name counts as none.
    const QString fileName
        = existingFileName && !existingFileName->isEmpty() ? *existingFileName : AgentRoleFile::fileNameForName(name);
    // A stored file name is written only as one plain name inside the folder.
    if (ProjectFiles::isSafeFileName(fileName)) {
        const AgentRoleFile role{fileName, name, description, body};
        files.write(QLatin1String(Folder) + u'/' + fileName, role.render().toUtf8());
    }
    reload();
}

void AgentRoleStore::remove(const AgentRoleFile &role)
{
    if (ProjectFiles::isSafeFileName(role.fileName))
        ProjectFiles(currentProjectRootPath()).remove(QLatin1String(Folder) + u'/' + role.fileName);
    reload();
}
