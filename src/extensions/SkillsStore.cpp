#include "extensions/SkillsStore.h"

#include "core/AssignIfChanged.h"
#include "extensions/AgentRoleSeeding.h"
#include "extensions/MarkdownFolder.h"
#include "project/ProjectRoot.h"

SkillsStore::SkillsStore(QString resourcesDir, QObject *parent)
    : QObject(parent)
    , m_resourcesDir(std::move(resourcesDir))
{
    reload();
}

QList<SkillFile> SkillsStore::read(const QString &projectRoot, const QString &resourcesDir)
{
    seedBundledAgentRoles(projectRoot, resourcesDir);
    return MarkdownFolder::readRecords<SkillFile>(projectRoot, QLatin1String(Folder));
}

void SkillsStore::reload()
{
    if (assignIfChanged(m_skills, read(currentProjectRootPath(), m_resourcesDir)))
        emit skillsChanged();
}

void SkillsStore::save(const QString &name, const QString &description, const QString &body,
                       const std::optional<QString> &existingFileName)
{
    const QString fileName = MarkdownFolder::fileNameToSave(existingFileName, SkillFile::fileNameForName(name));
    const SkillFile skill{fileName, name, description, body};
    MarkdownFolder::write(currentProjectRootPath(), QLatin1String(Folder), fileName, skill.serialized());
    reload();
}

void SkillsStore::remove(const SkillFile &skill)
{
    MarkdownFolder::remove(currentProjectRootPath(), QLatin1String(Folder), skill.fileName);
    reload();
}
