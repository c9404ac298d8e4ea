/*
 * Fills the general prompt file editor with the words, starting values and save action for one
 * agent role.
 */
#include "extensions-screen/AgentRoleEditor.h"

#include "extensions/AgentRoleStore.h"

namespace {

PromptFileEditor::Texts roleTexts()
{
    // The values fill Texts by position, so their order must match its fields.
    return {QStringLiteral("agentRoleEditor"),
            QStringLiteral("New Agent"),
            QStringLiteral("Name (e.g. reviewer)"),
            QStringLiteral("When to delegate to this agent"),
            QStringLiteral("The description tells the orchestrator WHEN to delegate to this role. Make it specific."),
            QStringLiteral("System prompt"),
            QStringLiteral("The full persona/instructions this sub-agent runs under instead of the default sub-agent "
                           "prompt.")};
}

} // namespace

// The save action holds the store by reference, so the store must outlive the editor; existing is
// passed on to it unchanged.
AgentRoleEditor::AgentRoleEditor(const AgentRoleFile &role, AgentRoleStore &store, ThemeStore &theme, QWidget *parent)
    : PromptFileEditor(
        roleTexts(), {role.fileName, role.name, role.description, role.body},
        [&store](const QString &name, const QString &description, const QString &body,
                 const std::optional<QString> &existing) { store.save(name, description, body, existing); },
        theme, parent)
{
}
