/*
 * Ends a terminal's registration, leaving a newer terminal's in place.
 */
#include "bridges/TerminalRegistry.h"

void TerminalRegistry::unregisterView(AgentTerminal *view)
{
    if (m_view == view)
        m_view = nullptr;
}
