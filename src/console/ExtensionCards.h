#pragma once

#include "extensions/SkillFile.h"
#include "mcp/MCPServerConfig.h"

#include <QList>
#include <QString>

struct ConsoleWindowState;

// The cards of "/plugins", "/mcp" and "/skills": what extends the agent in
// the open project. The fragments are built from plain values; every stored
// text is escaped. The card functions read the line's snapshot of the
// stores, and the project's skills and roles afresh, on the console's
// thread, and return the whole card page.
class ExtensionCards
{
public:
    struct Counts
    {
        int skills = 0;
        int mcpServers = 0; // enabled
        int agentRoles = 0;
        int slashCommands = 0; // enabled
        int hooks = 0; // enabled
    };

    static QString overviewFragment(const Counts &counts);
    static QString mcpFragment(const QList<MCPServerConfig> &servers);
    static QString skillsFragment(const QList<SkillFile> &skills);

    static QString extensionsOverview(const ConsoleWindowState &state);
    static QString mcpCard(const ConsoleWindowState &state);
    static QString skillsCard();
};
