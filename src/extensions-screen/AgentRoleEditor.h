#pragma once

#include "extensions-screen/PromptFileEditor.h"
#include "extensions/AgentRoleFile.h"

class AgentRoleStore;

// The sheet that writes one agent role of the project. Renaming a role keeps
// its file; only a new role takes its file name from its name.
class AgentRoleEditor : public PromptFileEditor
{
    Q_OBJECT

public:
    AgentRoleEditor(const AgentRoleFile &role, AgentRoleStore &store, ThemeStore &theme, QWidget *parent = nullptr);
};
