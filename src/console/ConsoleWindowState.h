#pragma once

#include "diagnostics/CrashReporter.h"
#include "extensions/CustomCommand.h"
#include "extensions/Hook.h"
#include "extensions/MarketplaceRef.h"
#include "mcp/MCPServerConfig.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class SettingsStore;
class CustomCommandStore;
class HookStore;
class MarketplaceStore;
class MCPStore;
class UISpecStore;
class UsageStore;

// What the console's commands read of the window's stores, copied on the
// window's thread when a line is sent and only read afterwards: the usage
// totals, the provider, the MCP servers, the marketplaces, the enabled
// custom commands and hooks, the pending crash report and the Design tab's
// open file. Skills and agent roles are files of the project: the console
// reads them itself.
struct ConsoleWindowState
{
    qint64 totalTokens = 0;
    double totalCostUSD = 0;

    QString providerName;
    QString model;
    bool hasAPIKey = false;
    // Set when the stored key decides instead: the secret that holds it, read
    // by providerReady() on the console's thread.
    QString apiKeySecret;
    // Whether the provider can be used (SettingsStore::hasAPIKey()).
    bool providerReady() const;

    QList<MCPServerConfig> mcpServers;
    QList<MarketplaceRef> marketplaces;
    QList<CustomCommand> customCommands;
    QList<Hook> hooks;

    // A crash not yet handed to the agent (its report is written on the
    // console's thread: it reads the log's end).
    std::optional<CrashReporter::Pending> pendingCrash;

    // The Design tab's file (relative to the project) and when it was read.
    std::optional<QString> designFile;
    std::optional<QDateTime> designModified;

    // `ui web` writes its page with the on-device model.
    bool uiWebOnDevice = false;

    // The window's stores a line's state is copied from.
    struct Stores
    {
        const CustomCommandStore &customCommands;
        const HookStore &hooks;
        const MarketplaceStore &marketplaces;
        const MCPStore &mcpServers;
        const CrashReporter &crashes;
        const UISpecStore &designSpecs;
        const UsageStore &usage;
    };

    // What the settings alone tell: the provider, model and key; window thread only.
    static std::shared_ptr<const ConsoleWindowState> fromSettings(const SettingsStore &settings,
                                                                  bool onDeviceModelLoaded);
    // Taken from the settings and the window's stores; window thread only.
    static std::shared_ptr<const ConsoleWindowState> fromStores(const SettingsStore &settings, const Stores &stores,
                                                                bool onDeviceModelLoaded);

    // The state of a line sent without one: empty stores.
    static const ConsoleWindowState &of(const std::shared_ptr<const ConsoleWindowState> &state);
};
