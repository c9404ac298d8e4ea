/*
 * Builds the snapshot of settings and store data that a console line works from. Both factories
 * fill the settings part through the same helper, and fromStores() then copies the stores' values
 * into the new object. The result is handed out as a pointer to const, so the filling has to be
 * finished before it is returned. One question stays open when the settings cannot answer it:
 * whether a key exists is then settled by providerReady(), which reads the secret named here.
 */
#include "console/ConsoleWindowState.h"

#include "accounts/UsageStore.h"
#include "config/Provider.h"
#include "config/SettingsStore.h"
#include "design/UISpecStore.h"
#include "extensions/CustomCommandStore.h"
#include "extensions/HookStore.h"
#include "extensions/MarketplaceStore.h"
#include "mcp/MCPStore.h"
#include "secrets/SecretStore.h"

namespace {

void fillFromSettings(ConsoleWindowState &state, const SettingsStore &settings, bool onDeviceModelLoaded)
{
    state.providerName = displayName(settings.provider());
    state.model = settings.model();
    // None means the settings cannot tell, so only the secret's name is kept and no secret is read
    // while the snapshot is built.
    const std::optional<bool> known = settings.hasAPIKeyWithoutKeychain();
    state.hasAPIKey = known.value_or(false);
    if (!known)
        state.apiKeySecret = apiKeySecretName(settings.provider());
    state.uiWebOnDevice = settings.uiWebOnDevice() && onDeviceModelLoaded;
}

} // namespace

bool ConsoleWindowState::providerReady() const
{
    if (apiKeySecret.isEmpty())
        return hasAPIKey;
    // A secret that is missing and one that is stored but empty both count as not ready.
    const std::optional<QString> stored = readSecret(apiKeySecret);
    return stored && !stored->isEmpty();
}

std::shared_ptr<const ConsoleWindowState> ConsoleWindowState::fromSettings(const SettingsStore &settings,
                                                                           bool onDeviceModelLoaded)
{
    auto state = std::make_shared<ConsoleWindowState>();
    fillFromSettings(*state, settings, onDeviceModelLoaded);
    return state;
}

std::shared_ptr<const ConsoleWindowState> ConsoleWindowState::fromStores(const SettingsStore &settings,
                                                                         const Stores &stores,
                                                                         bool onDeviceModelLoaded)
{
    auto state = std::make_shared<ConsoleWindowState>();
    fillFromSettings(*state, settings, onDeviceModelLoaded);
    const UsageStore &usage = stores.usage;
    state->totalTokens = usage.totalTokens();
    state->totalCostUSD = usage.totalCostUSD();
    state->mcpServers = stores.mcpServers.servers();
    state->marketplaces = stores.marketplaces.marketplaces();
    state->customCommands = stores.customCommands.commands();
    state->hooks = stores.hooks.hooks();
    state->pendingCrash = stores.crashes.pending();
    const UISpecStore &design = stores.designSpecs;
    state->designFile = design.currentFile();
    state->designModified = design.lastModified();
    return state;
}

const ConsoleWindowState &ConsoleWindowState::of(const std::shared_ptr<const ConsoleWindowState> &state)
{
    // A static object keeps the returned reference valid after the call. In the other case the
    // reference lasts only as long as someone holds the shared pointer.
    static const ConsoleWindowState empty;
    return state ? *state : empty;
}
