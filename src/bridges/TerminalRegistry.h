#pragma once

#include "bridges/AgentTerminal.h"

#include <QPointer>

// Where the integrated terminal made last announces itself, so that the
// terminal agent bridge types into the terminal the user is looking at.
// Holds it weakly; used only on the window's thread. The program's one
// registry is made by the composition root.
class TerminalRegistry
{
public:
    AgentTerminal *view() const { return m_view.data(); }
    // The newest terminal replaces any earlier one.
    void registerView(AgentTerminal *view) { m_view = view; }
    // Clears the registration only when it is still `view`'s.
    void unregisterView(AgentTerminal *view);

private:
    QPointer<AgentTerminal> m_view;
};
