#pragma once

#include "accounts/ServerStore.h"
#include "accounts/UsageStore.h"
#include "config/AccountScope.h"
#include "console/ConsoleWindowState.h"
#include "conversation-model/ConsoleEffectApplier.h"
#include "design/UISpecStore.h"
#include "diagnostics/CrashReporter.h"
#include "extensions/CustomCommandStore.h"
#include "extensions/HookStore.h"
#include "extensions/MarketplaceStore.h"
#include "mcp/MCPStore.h"
#include "project/AppRouter.h"

#include <memory>

namespace vantle::test {

// The window's stores a console test's lines read and its effects write, of
// the test's own (over its temporary home), made and read on the test's
// thread as the window's are on the window's.
struct ConsoleTestStores
{
    // The account's stores follow the changes `announcer` makes; it outlives them.
    explicit ConsoleTestStores(AccountScope &announcer)
        : scope(announcer)
    {
    }

    AccountScope &scope;
    CustomCommandStore customCommands{scope};
    HookStore hooks{scope};
    MarketplaceStore marketplaces{scope};
    MCPStore mcpServers{scope};
    // Read from the disk as the program reads it at start; a test that leaves
    // a sentinel makes a new one.
    std::unique_ptr<CrashReporter> crashes = std::make_unique<CrashReporter>();
    ServerStore previewServer;
    UISpecStore designSpecs;
    UsageStore usage{scope};
    // Where the effects ask for tabs and sheets.
    AppRouter router;

    ConsoleWindowState::Stores windowStores() const
    {
        return {customCommands, hooks, marketplaces, mcpServers, *crashes, designSpecs, usage};
    }
    ConsoleEffectApplier::Targets effectTargets()
    {
        return {router, marketplaces, *crashes, previewServer, designSpecs};
    }
};

} // namespace vantle::test
