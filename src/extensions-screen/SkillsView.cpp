/*
 * Supplies the skills wording and a source built on the skills store to the general list page,
 * with `SkillEditor` as its sheet.
 */
#include "extensions-screen/SkillsView.h"

#include "extensions-screen/SkillEditor.h"
#include "extensions/SkillsStore.h"

namespace {

// Filled by position, so the order must follow the members of `PromptFilesView::Texts`.
PromptFilesView::Texts skillsTexts()
{
    return {QStringLiteral("skillsView"),
            QStringLiteral("skills"),
            QStringLiteral("Skills"),
            QStringLiteral("Each skill is a markdown file in the project's skills/ folder. The agent reads the names + "
                           "descriptions every turn and calls use_skill to load the full instructions when needed."),
            QStringLiteral("No skills yet. Add a skill to teach the agent a reusable, step-by-step playbook (a release "
                           "checklist, a code-review rubric, how to use an internal API…). The agent loads one only "
                           "when it's relevant, so they're cheap to keep around."),
            QStringLiteral("Add Skill")};
}

} // namespace

// `sourceOf` is static, so it can run before the base class is constructed. It keeps references to
// the store and theme, which must outlive the page.
SkillsView::SkillsView(SkillsStore &store, ThemeStore &theme, QWidget *parent)
    : PromptFilesView(skillsTexts(), sourceOf<SkillEditor>(store, &SkillsStore::skills, theme), parent)
{
    connect(&store, &SkillsStore::skillsChanged, this, &SkillsView::showEntries);
    showEntries();
}
