#include "bridges/TerminalRegistry.h"

TerminalRegistry &TerminalRegistry::shared()
{
    static TerminalRegistry registry;
    return registry;
}

void TerminalRegistry::unregisterView(AgentTerminal *view)
{
    if (m_view == view)
        m_view = nullptr;
}
