#include "app/AppServices.h"

#include "bridges/TerminalRegistry.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "config/BrowserGuardrails.h"
#include "conversation-model/AgentPoke.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/IdleCompanion.h"
#include "core/NotificationManager.h"
#include "devices/DeviceSettings.h"
#include "devices/ProcessToolRunner.h"
#include "devices/SimulatorModel.h"
#include "mascots/MascotVoice.h"
#include "ondevice/EdgeModelDownloader.h"
#include "platform/BackgroundPool.h"
#include "remote/RemoteSync.h"
#include "runtime/AgentRunner.h"
#include "theme/ThemeStore.h"

AppServices::AppServices(PythonBridge &bridge, std::unique_ptr<ThemeStore> theme)
    : m_bridge(bridge)
    , m_defaults(std::make_unique<UserDefaults>())
    , m_settings(std::make_unique<SettingsStore>(*m_defaults))
    , m_theme(std::move(theme))
    , m_background(std::make_unique<BackgroundPool>())
    , m_remoteSync(std::make_unique<RemoteSync>())
    , m_notifications(std::make_unique<NotificationManager>(*m_defaults))
    , m_tools(std::make_unique<ProcessToolRunner>())
    , m_deviceSettings(std::make_unique<DeviceSettings>(*m_defaults))
    , m_simulators(std::make_unique<SimulatorModel>(*m_tools, *m_deviceSettings))
    , m_conversations(std::make_unique<ConversationStore>())
    , m_companion(std::make_unique<IdleCompanion>(IdleCompanion::Seams::defaults(*m_settings)))
    , m_modelDownloader(std::make_unique<EdgeModelDownloader>(*m_defaults, QString()))
    , m_terminals(std::make_unique<TerminalRegistry>())
    , m_browserGuardrails(std::make_unique<BrowserGuardrails>(*m_defaults))
    , m_mascotPoke(std::make_unique<AgentPoke>())
    , m_mascotVoice(std::make_unique<MascotVoice>())
{
    m_conversations->refresh();
    CommandDispatcher::Parts parts;
    parts.agent = std::make_unique<AgentRunner>(AgentRunSeams{});
    m_notebookDispatcher = CommandDispatcher::start(m_bridge, std::move(parts));
}

AppServices::~AppServices()
{
    // A pass still in flight ends on the mirror.
    m_remoteSync.release()->retire();
}
