#pragma once

#include "extensions/SkillFile.h"

#include "platform/AppPaths.h"

#include <QList>
#include <QObject>

#include <optional>

// The skills of the current project: the skill files of its "skills/"
// folder, sorted by name. Every reload first seeds the agent roles that ship
// with the program into the project. The project root is read afresh for each
// operation; the list is not watched and changes only on reload. File
// failures are silent: the reload shows the folder as it is. Window thread only.
class SkillsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<SkillFile> skills READ skills NOTIFY skillsChanged)

public:
    static constexpr auto Folder = "skills";

    // `resourcesDir` holds the "agent-roles" folder that is seeded.
    explicit SkillsStore(QString resourcesDir = AppPaths::resourcesDir(), QObject *parent = nullptr);

    QList<SkillFile> skills() const { return m_skills; }

    void reload();
    // What reload() reads, from any thread: seeds the bundled agent roles
    // into the project, then reads its folder.
    static QList<SkillFile> read(const QString &projectRoot, const QString &resourcesDir = AppPaths::resourcesDir());
    // Writes the skill under `existingFileName` when given, else under the
    // file name of its name (replacing a file of that name), then reloads.
    void save(const QString &name, const QString &description, const QString &body,
              const std::optional<QString> &existingFileName = std::nullopt);
    // Removes the skill's file (only a plain name inside the folder), then reloads.
    void remove(const SkillFile &skill);

signals:
    void skillsChanged();

private:
    QString m_resourcesDir;
    QList<SkillFile> m_skills;
};
