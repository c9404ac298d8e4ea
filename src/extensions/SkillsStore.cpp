#include "extensions/SkillsStore.h"

#include "core/AssignIfChanged.h"
#include "extensions/AgentRoleSeeding.h"
#include "extensions/FrontMatterText.h"
#include "extensions/MarkdownFolder.h"
#include "project/ProjectFiles.h"
#include "project/ProjectRoot.h"

#include <algorithm>

SkillsStore::SkillsStore(QString resourcesDir, QObject *parent)
    : QObject(parent)
    , m_resourcesDir(std::move(resourcesDir))
{
    reload();
}

void SkillsStore::sortByName(QList<SkillFile> &skills)
{
    std::stable_sort(skills.begin(), skills.end(), [](const SkillFile &a, const SkillFile &b) {
        return FrontMatterText::sortKey(a.name) < FrontMatterText::sortKey(b.name);
    });
}

QList<SkillFile> SkillsStore::read(const QString &projectRoot, const QString &resourcesDir)
{
    seedBundledAgentRoles(projectRoot, resourcesDir);
    QList<SkillFile> skills;
    for (const MarkdownFolder::Entry &entry : MarkdownFolder::read(projectRoot, QLatin1String(Folder)))
        skills.append(SkillFile::parse(entry.text, entry.fileName));
    sortByName(skills);
    return skills;
}

void SkillsStore::reload()
{
    if (assignIfChanged(m_skills, read(currentProjectRootPath(), m_resourcesDir)))
        emit skillsChanged();
}

void SkillsStore::save(const QString &name, const QString &description, const QString &body,
                       const std::optional<QString> &existingFileName)
{
    const ProjectFiles files(currentProjectRootPath());
    // An unsaved record's empty file name counts as none.
    const QString fileName
        = existingFileName && !existingFileName->isEmpty() ? *existingFileName : SkillFile::fileNameForName(name);
    // A stored file name is written only as one plain name inside the folder.
    if (ProjectFiles::isSafeFileName(fileName)) {
        const SkillFile skill{fileName, name, description, body};
        files.write(QLatin1String(Folder) + u'/' + fileName, skill.serialized().toUtf8());
    }
    reload();
}

void SkillsStore::remove(const SkillFile &skill)
{
    if (ProjectFiles::isSafeFileName(skill.fileName))
        ProjectFiles(currentProjectRootPath()).remove(QLatin1String(Folder) + u'/' + skill.fileName);
    reload();
}
