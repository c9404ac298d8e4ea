#pragma once

#include "console/CommandDispatcher.h"
#include "console/ConsoleWindowState.h"
#include "conversation-model/ConsoleEffectApplier.h"

#include <memory>

class AccountScope;
class BrowserGuardrails;
class AgentPoke;
class AppRouter;
class BackgroundPool;
class ConversationStore;
class AccountStore;
class AgentRoleStore;
class CrashReporter;
class CustomCommandStore;
class HookStore;
class MarketplaceStore;
class MCPStore;
class ServerStore;
class SkillsStore;
class SSHHostStore;
class UISpecStore;
class UsageStore;
class DeviceSettings;
class EdgeModelDownloader;
class IdleCompanion;
class ImageFileCache;
class LaterPass;
class MascotVoice;
class NotificationManager;
class ProjectStore;
class PythonBridge;
class RemoteSync;
class SimulatorModel;
class TerminalRegistry;
class ThemeStore;
class ToolRunner;
class SettingsStore;
class UserDefaults;

// The stores and services the program makes once and hands down through
// constructors: built here in dependency order (each member before what
// uses it), owned for the life of the application object, and outliving its
// window. Tests build the same set over their own folders through
// tests/support/TestServices.h.
class AppServices
{
public:
    // `scope` announces account changes to every per-account store and
    // outlives them; `theme` comes loaded over it by the caller: the
    // application loads it before its start-up sequence may move the scope.
    AppServices(PythonBridge &bridge, AccountScope &scope, std::unique_ptr<ThemeStore> theme);
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    PythonBridge &bridge() const { return m_bridge; }
    // What announces a change of the active account.
    AccountScope &accountScope() const { return m_accountScope; }
    // The standard defaults, which everything reads, and the settings over them.
    UserDefaults &defaults() const { return *m_defaults; }
    SettingsStore &settings() const { return *m_settings; }
    // The appearance every view follows: colour theme, font and text size.
    ThemeStore &theme() const { return *m_theme; }

    // The window's helpers and the open project, before what uses them.
    // Batch threads the window hands reading and parsing to.
    BackgroundPool &background() const { return *m_background; }
    // The decoded pictures of files the transcript and the design canvas show.
    ImageFileCache &images() const { return *m_images; }
    // The laptop file mirror the laptop page and the console start and stop.
    RemoteSync &remoteSync() const { return *m_remoteSync; }
    // The window's one queue of work put off by a moment: every view and
    // model of the window shares it, so that its jobs keep their order.
    LaterPass &later() const { return *m_later; }
    // The open project folder; the window's start-up tasks restore it.
    ProjectStore &project() const { return *m_project; }

    // Local notifications; made at start so that a verification reminder
    // of an earlier run is re-armed.
    NotificationManager &notifications() const { return *m_notifications; }
    // The developer tools' runner (simulators, devices, signing).
    ToolRunner &tools() const { return *m_tools; }
    // The settings every devices page shares.
    DeviceSettings &deviceSettings() const { return *m_deviceSettings; }
    // The one simulator driver.
    SimulatorModel &simulators() const { return *m_simulators; }
    // The open project's saved conversations.
    ConversationStore &conversations() const { return *m_conversations; }
    // The idle companion: its remarks while the user is away.
    IdleCompanion &companion() const { return *m_companion; }
    // The on-device models' downloader, on the models folder.
    EdgeModelDownloader &modelDownloader() const { return *m_modelDownloader; }
    // Where the integrated terminal announces itself to the agent's terminal bridge.
    TerminalRegistry &terminals() const { return *m_terminals; }
    // The in-app browser's guard, shared by the preview and its settings page.
    BrowserGuardrails &browserGuardrails() const { return *m_browserGuardrails; }
    // The user's pokes of the mascot, shared by every avatar.
    AgentPoke &mascotPoke() const { return *m_mascotPoke; }
    // What the avatars read of the speech output: speaking and the mouth.
    MascotVoice &mascotVoice() const { return *m_mascotVoice; }
    // The console-less dispatcher the notebooks' AI rewrite configures the runtime through.
    CommandDispatcher &notebookDispatcher() const { return *m_notebookDispatcher; }

    // The relay account the window signs in to and out of.
    AccountStore &account() const { return *m_account; }
    // Made at start: reads the crash the previous run left.
    CrashReporter &crashes() const { return *m_crashes; }
    // The account's extensions, MCP servers and SSH hosts; window thread only.
    CustomCommandStore &customCommands() const { return *m_customCommands; }
    HookStore &hooks() const { return *m_hooks; }
    MarketplaceStore &marketplaces() const { return *m_marketplaces; }
    SkillsStore &skills() const { return *m_skills; }
    AgentRoleStore &agentRoles() const { return *m_agentRoles; }
    MCPStore &mcpServers() const { return *m_mcpServers; }
    SSHHostStore &sshHosts() const { return *m_sshHosts; }
    // The Design tab's document and the Preview tab's server address.
    UISpecStore &designSpecs() const { return *m_designSpecs; }
    ServerStore &previewServer() const { return *m_previewServer; }
    // The window's request hub: tabs, pending commands and sheets asked for.
    AppRouter &router() const { return *m_router; }
    // The account's token and cost totals; consoles post what they count to it.
    UsageStore &usage() const { return *m_usage; }
    // What a console line's snapshot is copied from and its effects go to.
    ConsoleWindowState::Stores consoleWindowStores() const;
    ConsoleEffectApplier::Targets consoleEffectTargets() const;

private:
    PythonBridge &m_bridge;
    AccountScope &m_accountScope;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ThemeStore> m_theme;
    std::unique_ptr<BackgroundPool> m_background;
    std::unique_ptr<ImageFileCache> m_images;
    std::unique_ptr<RemoteSync> m_remoteSync;
    std::unique_ptr<LaterPass> m_later;
    std::unique_ptr<ProjectStore> m_project;

    std::unique_ptr<NotificationManager> m_notifications;
    std::unique_ptr<ToolRunner> m_tools;
    std::unique_ptr<DeviceSettings> m_deviceSettings;
    std::unique_ptr<SimulatorModel> m_simulators;
    std::unique_ptr<ConversationStore> m_conversations;
    // Before the companion, which counts its lines' usage there.
    std::unique_ptr<UsageStore> m_usage;
    std::unique_ptr<IdleCompanion> m_companion;
    std::unique_ptr<EdgeModelDownloader> m_modelDownloader;
    std::unique_ptr<TerminalRegistry> m_terminals;
    std::unique_ptr<BrowserGuardrails> m_browserGuardrails;
    std::unique_ptr<AgentPoke> m_mascotPoke;
    std::unique_ptr<MascotVoice> m_mascotVoice;
    std::unique_ptr<AccountStore> m_account;
    std::unique_ptr<CrashReporter> m_crashes;
    std::unique_ptr<CustomCommandStore> m_customCommands;
    std::unique_ptr<HookStore> m_hooks;
    std::unique_ptr<MarketplaceStore> m_marketplaces;
    std::unique_ptr<SkillsStore> m_skills;
    std::unique_ptr<AgentRoleStore> m_agentRoles;
    std::unique_ptr<MCPStore> m_mcpServers;
    std::unique_ptr<SSHHostStore> m_sshHosts;
    std::unique_ptr<UISpecStore> m_designSpecs;
    std::unique_ptr<ServerStore> m_previewServer;
    std::unique_ptr<AppRouter> m_router;
    CommandDispatcher::Handle m_notebookDispatcher;
};
