/*
 * Sets up the general prompt files page for agent roles, with its words, its entry source and a
 * refresh whenever the store reports a change.
 */
#include "extensions-screen/AgentRolesView.h"

#include "extensions-screen/AgentRoleEditor.h"
#include "extensions/AgentRoleStore.h"

namespace {

PromptFilesView::Texts rolesTexts()
{
    // Filled by position: the two equal strings are separate fields, so neither can be dropped.
    return {QStringLiteral("agentRolesView"),
            QStringLiteral("Custom Agents"),
            QStringLiteral("Custom Agents"),
            QStringLiteral("Each role is a markdown file in .vantle/agents/. The agent sees every role's name + "
                           "description and can delegate to one via the task tool (agent=<name>)."),
            QStringLiteral("No custom agents yet. Add one to give the agent a specialized persona it can delegate a "
                           "sub-task to — a reviewer, a planner, a security auditor — each with its own focused "
                           "system prompt."),
            QStringLiteral("Add Custom Agent")};
}

} // namespace

AgentRolesView::AgentRolesView(AgentRoleStore &store, ThemeStore &theme, QWidget *parent)
    : PromptFilesView(rolesTexts(), sourceOf<AgentRoleEditor>(store, &AgentRoleStore::roles, theme), parent)
{
    // The signal covers later changes, so the first listing needs its own call.
    connect(&store, &AgentRoleStore::rolesChanged, this, &AgentRolesView::showEntries);
    showEntries();
}
