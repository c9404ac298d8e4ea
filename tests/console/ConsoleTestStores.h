#pragma once

#include "accounts/ServerStore.h"
#include "console/ConsoleWindowState.h"
#include "conversation-model/ConsoleEffectApplier.h"
#include "design/UISpecStore.h"
#include "diagnostics/CrashReporter.h"
#include "extensions/CustomCommandStore.h"
#include "extensions/HookStore.h"
#include "extensions/MarketplaceStore.h"
#include "mcp/MCPStore.h"
#include "project/AppRouter.h"

namespace vantle::test {

// The window's stores a console test's lines read and its effects write, of
// the test's own (over its temporary home), made and read on the test's
// thread as the window's are on the window's.
struct ConsoleTestStores
{
    CustomCommandStore customCommands;
    HookStore hooks;
    MarketplaceStore marketplaces;
    MCPStore mcpServers;

    ConsoleWindowState::Stores windowStores() const { return {customCommands, hooks, marketplaces, mcpServers}; }
    ConsoleEffectApplier::Targets effectTargets()
    {
        return {AppRouter::shared(), marketplaces, CrashReporter::shared(), ServerStore::shared(),
                UISpecStore::shared()};
    }
};

} // namespace vantle::test
