/*
 * Builds the program's long-lived stores and services in one initializer list, passing the earlier
 * ones by reference into the later ones that need them. The constructor body then refreshes the
 * conversations and starts the notebooks' dispatcher over the finished set. Two small methods
 * bundle some of the same stores for a console line: one for what it reads, the other for where
 * its effects go. Teardown runs in reverse order of declaration, except for the file mirror, which
 * is retired first.
 */
#include "app/AppServices.h"

#include "accounts/AccountStore.h"
#include "accounts/ServerStore.h"
#include "accounts/UsageStore.h"
#include "bridges/SSHHostStore.h"
#include "bridges/TerminalRegistry.h"
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "config/BrowserGuardrails.h"
#include "conversation-model/AgentPoke.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/IdleCompanion.h"
#include "core/LaterPass.h"
#include "core/NotificationManager.h"
#include "design/UISpecStore.h"
#include "devices/DeviceSettings.h"
#include "devices/ProcessToolRunner.h"
#include "devices/SimulatorModel.h"
#include "diagnostics/CrashReporter.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/CustomCommandStore.h"
#include "extensions/HookStore.h"
#include "extensions/MarketplaceStore.h"
#include "extensions/SkillsStore.h"
#include "images/ImageFileCache.h"
#include "mascots/MascotVoice.h"
#include "mcp/MCPStore.h"
#include "ondevice/EdgeModelDownloader.h"
#include "platform/BackgroundPool.h"
#include "remote/RemoteSync.h"
#include "project/AppRouter.h"
#include "project/ProjectStore.h"
#include "runtime/AgentRunner.h"
#include "theme/ThemeStore.h"

// Members are initialized in the order the header declares them, whatever the order written here,
// so a new service must be declared there after everything its constructor takes. The simulator
// model, for example, needs the tools and device settings, which in turn need the defaults. The
// conversation store is given the project root as it stands at this moment.
AppServices::AppServices(PythonBridge &bridge, AccountScope &scope, std::unique_ptr<ThemeStore> theme)
    : m_bridge(bridge)
    , m_accountScope(scope)
    , m_defaults(std::make_unique<UserDefaults>())
    , m_settings(std::make_unique<SettingsStore>(*m_defaults))
    , m_theme(std::move(theme))
    , m_background(std::make_unique<BackgroundPool>())
    , m_images(std::make_unique<ImageFileCache>())
    , m_remoteSync(std::make_unique<RemoteSync>())
    , m_later(std::make_unique<LaterPass>())
    , m_project(std::make_unique<ProjectStore>(scope, *m_defaults))
    , m_notifications(std::make_unique<NotificationManager>(*m_defaults))
    , m_tools(std::make_unique<ProcessToolRunner>())
    , m_deviceSettings(std::make_unique<DeviceSettings>(*m_defaults))
    , m_simulators(std::make_unique<SimulatorModel>(*m_tools, *m_deviceSettings))
    , m_conversations(std::make_unique<ConversationStore>(m_project->root()))
    , m_usage(std::make_unique<UsageStore>(scope))
    , m_companion(std::make_unique<IdleCompanion>(IdleCompanion::Seams::defaults(*m_settings, *m_usage, m_bridge)))
    , m_modelDownloader(std::make_unique<EdgeModelDownloader>(*m_defaults, QString()))
    , m_terminals(std::make_unique<TerminalRegistry>())
    , m_browserGuardrails(std::make_unique<BrowserGuardrails>(*m_defaults))
    , m_mascotPoke(std::make_unique<AgentPoke>())
    , m_mascotVoice(std::make_unique<MascotVoice>())
    , m_account(std::make_unique<AccountStore>(scope))
    , m_crashes(std::make_unique<CrashReporter>())
    , m_customCommands(std::make_unique<CustomCommandStore>(scope))
    , m_hooks(std::make_unique<HookStore>(scope))
    , m_marketplaces(std::make_unique<MarketplaceStore>(scope))
    , m_skills(std::make_unique<SkillsStore>())
    , m_agentRoles(std::make_unique<AgentRoleStore>())
    , m_mcpServers(std::make_unique<MCPStore>(scope))
    , m_sshHosts(std::make_unique<SSHHostStore>(scope))
    , m_designSpecs(std::make_unique<UISpecStore>())
    , m_previewServer(std::make_unique<ServerStore>())
    , m_router(std::make_unique<AppRouter>())
{
    m_conversations->refresh();
    CommandDispatcher::Parts parts;
    parts.agent = std::make_unique<AgentRunner>(AgentRunSeams{});
    // Assigned in the body, so the handle is empty until here. It is the last member declared and
    // therefore the first destroyed, while the stores are still alive.
    m_notebookDispatcher = CommandDispatcher::start(m_bridge, std::move(parts));
}

// release() gives up ownership without deleting, so the mirror's end is left to retire(). This
// happens before any member is destroyed, and from then on remoteSync() would dereference null: no
// member's destructor may reach for it.
AppServices::~AppServices()
{
    // A pass still in flight ends on the mirror.
    m_remoteSync.release()->retire();
}

ConsoleWindowState::Stores AppServices::consoleWindowStores() const
{
    // The list is positional and must follow the order ConsoleWindowState::Stores expects.
    return {*m_customCommands, *m_hooks, *m_marketplaces, *m_mcpServers, *m_crashes, *m_designSpecs, *m_usage};
}

ConsoleEffectApplier::Targets AppServices::consoleEffectTargets() const
{
    // Marketplaces, crashes and design specs are also in the snapshot's stores, so an effect
    // applied here lands in the same objects the next snapshot is taken from.
    return {*m_router, *m_marketplaces, *m_crashes, *m_previewServer, *m_designSpecs};
}
