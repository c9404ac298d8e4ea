#include "extensions-screen/AgentRolesView.h"

#include "extensions-screen/AgentRoleEditor.h"
#include "extensions/AgentRoleStore.h"

namespace {

PromptFilesView::Texts rolesTexts()
{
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
    : PromptFilesView(rolesTexts(),
                      {[&store] {
                           QList<Entry> listed;
                           for (const AgentRoleFile &role : store.roles())
                               listed.append({role.name, role.description});
                           return listed;
                       },
                       [&store] { store.reload(); },
                       [&store, &theme](int index, QWidget *parent) -> PromptFileEditor * {
                           return new AgentRoleEditor(store.roles().value(index), store, theme, parent);
                       },
                       [&store](int index) {
                           if (index >= 0 && index < store.roles().size())
                               store.remove(store.roles().at(index));
                       }},
                      parent)
{
    connect(&store, &AgentRoleStore::rolesChanged, this, &AgentRolesView::showEntries);
    showEntries();
}
