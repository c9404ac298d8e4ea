#pragma once

#include "extensions/SkillFile.h"
#include "mcp/MCPServerConfig.h"

#include <QList>
#include <QString>

// The cards of "/plugins", "/mcp" and "/skills": what extends the agent in
// the open project. The fragments are built from plain values; every stored
// text is escaped. The *Page functions read the stores on the window's
// thread (reloading skills and roles first where the card says so) and
// return the whole card page.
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

    static QString extensionsOverview();
    static QString mcpCard();
    static QString skillsCard();
};
