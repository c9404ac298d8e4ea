#pragma once

#include "extensions-screen/PromptFilesView.h"

class AgentRoleStore;
class ThemeStore;

// The "Custom Agents" page: the project's agent roles, "Add Custom Agent",
// and each role's editor.
class AgentRolesView : public PromptFilesView
{
    Q_OBJECT

public:
    AgentRolesView(AgentRoleStore &store, ThemeStore &theme, QWidget *parent = nullptr);
};
