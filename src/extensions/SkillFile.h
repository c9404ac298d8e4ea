#pragma once

#include <QString>

// One skill: a playbook for the agent kept as a markdown file in the
// project's "skills/" folder, its name and description in a front matter and
// its instructions as the body. The agent runtime reads that folder itself.
struct SkillFile
{
    // The file's name in the skills folder ("deploy.md"); empty until saved.
    QString fileName;
    QString name;
    QString description;
    QString body;

    friend bool operator==(const SkillFile &, const SkillFile &) = default;

    // Reads any text; a carriage return ending a front-matter line is dropped.
    static SkillFile parse(const QString &text, const QString &fileName);
    QString serialized() const;
    // "Deploy Prod!" gives "deploy-prod.md"; nothing usable gives "skill.md".
    static QString fileNameForName(const QString &name);

    static constexpr qsizetype FallbackDescriptionLength = 200;
};
