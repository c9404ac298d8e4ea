/*
 * Ties the general prompt editor to the skills store by supplying the texts, the skill's fields
 * and a save callback. A default-made skill with an empty file name is saved as a new one.
 */
#include "extensions-screen/SkillEditor.h"

#include "extensions/SkillsStore.h"

namespace {

// The values are matched by position to the members of `Texts`; all are strings, so a swapped pair
// would still compile.
PromptFileEditor::Texts skillTexts()
{
    return {QStringLiteral("skillEditor"),
            QStringLiteral("New Skill"),
            QStringLiteral("Name (e.g. release-checklist)"),
            QStringLiteral("When to use this skill"),
            QStringLiteral("The description tells the agent WHEN to reach for this skill. Make it specific — it's "
                           "all the agent sees until it loads the body."),
            QStringLiteral("Instructions (markdown)"),
            QStringLiteral("The full playbook the agent follows once it loads this skill. Be concrete: numbered "
                           "steps, commands, gotchas, examples.")};
}

} // namespace

// The callback captures the store by reference, so the store must outlive the sheet.
SkillEditor::SkillEditor(const SkillFile &skill, SkillsStore &store, ThemeStore &theme, QWidget *parent)
    : PromptFileEditor(
        skillTexts(), {skill.fileName, skill.name, skill.description, skill.body},
        [&store](const QString &name, const QString &description, const QString &body,
                 const std::optional<QString> &existing) { store.save(name, description, body, existing); },
        theme, parent)
{
}
