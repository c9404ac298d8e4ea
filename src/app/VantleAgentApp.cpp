#include "app/VantleAgentApp.h"
#include "voice/AlwaysListening.h"
#include "voice/MicrophoneSource.h"
#include "voice/PocketSphinxRecognizer.h"
#include "voice/SpeechDispatcherEngine.h"
#include "voice/VoiceInput.h"
#include "voice/VoiceOutput.h"

#include "app/AppMainWindowViews.h"
#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/ConversationDispatcherFactory.h"
#include "app/MainWindow.h"
#include "app/StartUpTasks.h"
#include "app/ThemeApplier.h"
#include "bridges/SSHHostStore.h"
#include "conversation-model/IdleCompanion.h"
#include "console/CommandDispatcher.h"
#include "mcp/MCPStore.h"
#include "ondevice/EdgeModelCatalog.h"
#include "ondevice/EdgeServer.h"
#include "ondevice/LiteRTLMEdgeLLM.h"
#include "ondevice/LiteRTPlatformEngine.h"
#include "config/SettingsStore.h"
#include "console/DatabaseProfiles.h"
#include "project/ProjectRoot.h"
#include "runtime/PythonBridge.h"
#include "config/AccountScope.h"
#include "core/AppLog.h"
#include "mascots/MascotVoice.h"
#include "accounts/AccountStore.h"
#include "core/NotificationManager.h"
#include "config/RelaySession.h"
#include "config/RemoteSetup.h"
#include "secrets/SecretStore.h"
#include "theme/ThemeStore.h"
#include "render/WebSnapshotter.h"
#include "accounts/UsageStore.h"
#include "accounts/Pricing.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

// The stored hosts as the agent's configuration reads them.
QList<AgentConfigSources::SshHost> sshHostsForAgent(const SSHHostStore &store)
{
    QList<AgentConfigSources::SshHost> hosts;
    for (const SSHHostConfig &stored : store.hosts()) {
        AgentConfigSources::SshHost host;
        host.alias = stored.alias;
        host.username = stored.username;
        host.host = stored.host;
        host.port = stored.port;
        host.enabled = stored.enabled;
        hosts.append(host);
    }
    return hosts;
}

// The MCP servers as the agent's configuration reads them, their tokens
// named only.
AgentConfigSources::Mcp mcpForAgent(const MCPStore &store)
{
    const MCPStore::NamedServers named = store.agentServersNamed().value_or(MCPStore::NamedServers());
    return {named.json, store.configSignature(), named.tokenSecrets};
}

// The open project's database profiles, their passwords named only.
AgentConfigInputs::DatabaseSetup databaseProfilesForAgent()
{
    return DatabaseProfiles::namedForAgent(currentProjectRootPath());
}

} // namespace

VantleAgentApp::VantleAgentApp(PythonBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_accountScope(std::make_unique<AccountScope>())
{
    // The appearance is the previous run's scope's: the sequence below may
    // move the scope without announcing it.
    auto theme = std::make_unique<ThemeStore>(*m_accountScope);
    // Before the first secret is read: the start-up sequence moves some.
    SecretStore::installKeychains();
    step(QStringLiteral("theme"));
    runStartUpSequence();
    m_services = std::make_unique<AppServices>(bridge, *m_accountScope, std::move(theme));
    m_applier = new ThemeApplier(m_services->theme(), this);
    // A click on one of our notifications brings the window forward.
    NotificationManager *notifications = &m_services->notifications();
    connect(notifications, &NotificationManager::activated, this, [this] {
        if (!m_window)
            return;
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    });
    // The account store asks for the verification reminder through the service.
    m_services->account().setVerifyReminder(
        {[notifications](const QString &address, int delaySeconds) {
             notifications->scheduleVerifyReminder(address, delaySeconds);
         },
         [notifications](const QString &) { notifications->removeVerifyReminder(); }});
    // The price table and the agent harness refresh from the download host
    // each time the window's content is first shown.
    m_refreshers = {&Pricing::refreshRemotePrices, &Pricing::refreshRemoteHarness};
    buildVoice();
    startEdgeServer();
    buildConversationServices();
    buildMainWindowViews();
}

void VantleAgentApp::buildVoice()
{
    m_voiceOutput = std::make_unique<VoiceOutput>(m_services->settings(), std::make_unique<SpeechDispatcherEngine>());
    m_voiceInput = std::make_unique<VoiceInput>(
        std::make_unique<PocketSphinxRecognizer>(), [] { return std::make_unique<MicrophoneSource>(); },
        m_voiceOutput.get());
    m_alwaysListening = std::make_unique<AlwaysListening>(m_services->settings(), *m_voiceInput, *m_voiceOutput);
    connect(qApp, &QGuiApplication::applicationStateChanged, m_alwaysListening.get(),
            [watchdog = m_alwaysListening.get()](Qt::ApplicationState state) {
                watchdog->setForeground(state == Qt::ApplicationActive);
            });
    // The mascots move their mouths with the voice; the idle companion speaks through it.
    VoiceOutput *voice = m_voiceOutput.get();
    MascotVoice *mascot = &m_services->mascotVoice();
    connect(voice, &VoiceOutput::isSpeakingChanged, this,
            [voice, mascot] { mascot->setSpeaking(voice->isSpeaking()); });
    connect(voice, &VoiceOutput::mouthOpenChanged, this, [voice, mascot] { mascot->setMouthOpen(voice->mouthOpen()); });
    m_services->companion().setSpeaker([voice](const QString &line) { voice->speakSpontaneous(line); });
}

// The window opens at once: the models load on the host's own worker, and
// the stub answers until they are there.
void VantleAgentApp::startEdgeServer()
{
    EdgeServer::Options options;
    options.liteRT = LiteRTLMEdgeLLM::loader(&LiteRTPlatformEngine::make, m_services->bridge());
    m_edgeServer = std::make_shared<EdgeServer>(std::move(options));
    m_edgeServer->loadAtStart();
    // The provider table offers the installed models, read afresh each time.
    setInstalledEdgeModelsSource([] { return EdgeModelCatalog::installedNames(); });
    EdgeServer *server = m_edgeServer.get();
    connect(&m_services->settings(), &SettingsStore::edgeModelReloadRequested, server,
            [server] { server->reloadIfModelChanged(); });
    // While a model is loaded, the idle companion's lines come from it.
    const std::shared_ptr<EdgeServer> edge = m_edgeServer;
    m_services->companion().setOnDeviceModel([edge] { return !edge->backend()->isStub(); },
                                             [edge](QString prompt) { return edge->companionLine(std::move(prompt)); });
}

// The price table and the harness are read as whole snapshots.
ConsoleSnapshot appConsoleSnapshot(const AppServices &services)
{
    AgentConfigSources sources;
    const SSHHostStore *hosts = &services.sshHosts();
    sources.sshHosts = [hosts] { return sshHostsForAgent(*hosts); };
    const MCPStore *mcp = &services.mcpServers();
    sources.mcp = [mcp] { return mcpForAgent(*mcp); };
    sources.databaseProfiles = &databaseProfilesForAgent;
    sources.remote = &RemoteSetup::stored;
    sources.priceTableBase64 = &Pricing::agentPriceTableJSON;
    sources.harnessBase64 = &Pricing::remoteHarnessBase64;
    const SettingsStore &settings = services.settings();
    ConsoleSnapshot snapshot;
    snapshot.settings = AgentConfiguration::snapshot(settings, sources);
    snapshot.inputs = AgentConfiguration::gatherInputs(sources);
    snapshot.githubTokenSecret = SettingsStore::githubTokenSecretName();
    snapshot.githubAPIBase = settings.githubAPIBase();
    snapshot.githubRawBase = settings.githubRawBase();
    snapshot.githubWebHost = settings.githubWebHost();
    return snapshot;
}

void VantleAgentApp::buildConversationServices()
{
    // The host outlives no conversation: each holds it shared.
    const std::shared_ptr<EdgeServer> edge = m_edgeServer;
    // Each line's snapshot carries the runtime's settings, read from the
    // program's stores afresh for every line.
    const AppServices *app = m_services.get();
    ConversationServices::SnapshotSources snapshot;
    snapshot.runtimeSettings = [app] { return appConsoleSnapshot(*app); };
    snapshot.onDeviceModelLoaded = [edge] { return !edge->backend()->isStub(); };
    ConversationServices services = ConversationServices::defaults(
        m_services->settings(), m_services->bridge(), m_services->project(), m_services->later(),
        m_services->consoleWindowStores(), m_services->consoleEffectTargets(), std::move(snapshot));
    services.conversations = &m_services->conversations();
    services.background = &m_services->background();
    services.isAutocompleteLoaded = [edge] { return edge->miniBackend() != nullptr; };
    services.autocomplete
        = [edge](QString prefix, QString recent) { return edge->autocomplete(std::move(prefix), std::move(recent)); };
    services.resetOnDeviceConversation = [edge] { edge->resetNativeConversation(); };
    services.makeDispatcher = conversationDispatcherFactory(*m_services, edge);
    // The agent's screenshot requests are rendered by the offscreen snapshotter.
    services.renderPage = [](const PageRenderJob &job, std::function<void(PageRenderOutcome)> done) {
        auto *holder = new QObject(qApp);
        new WebSnapshotter(
            job.page, job.readAccess, job.script, job.width, job.height,
            [holder, done](const SnapshotResult &result) {
                done(result.ok ? PageRenderOutcome{std::nullopt, result.payload, result.errors}
                               : PageRenderOutcome{result.error.description, {}, {}});
                holder->deleteLater();
            },
            holder);
    };
    // Local notifications go to the desktop's notification service; the
    // companion hears of every line the user sends.
    NotificationManager *notifications = &m_services->notifications();
    services.postNotification
        = [notifications](const QString &title, const QString &body) { notifications->post(title, body); };
    services.requestNotificationPermission = [notifications] { notifications->requestAuthorizationIfNeeded(); };
    IdleCompanion *companion = &m_services->companion();
    services.companion = companion;
    services.recordActivity = [companion] { companion->recordActivity(); };
    VoiceOutput *voice = m_voiceOutput.get();
    services.speak = [voice](const QString &text, bool force) { voice->speak(text, force); };
    services.speakSpontaneous = [voice](const QString &text) { voice->speakSpontaneous(text); };
    services.resetSpontaneousSpacing = [voice] { voice->resetSpontaneousSpacing(); };
    m_conversationServices = std::move(services);
}

// The panels and sheets of other parts that the main window hosts; a panel
// without a view here shows its placeholder.
void VantleAgentApp::buildMainWindowViews()
{
    m_mainWindowViews = appMainWindowViews(*m_services);
    m_mainWindowViews.voiceOutput = m_voiceOutput.get();
    m_mainWindowViews.voiceInput = m_voiceInput.get();
    m_mainWindowViews.alwaysListening = m_alwaysListening.get();
}

VantleAgentApp::~VantleAgentApp()
{
    // The start-up's secret moves end before the program does.
    m_keychainSteps.waitForFinished();
    delete m_window;
    // The window's consoles are retired with it; a line still finishing uses
    // the services below, so it ends before they go (the runtime is gone by
    // now, so it ends soon).
    if (!CommandDispatcher::waitForRetired(5000))
        appLog(QStringLiteral("⚠️ VantleAgentApp: a console line was still running at quit"));
    m_voiceInput->stop();
    // The companion lets go of the model host before the host goes; the
    // account store outlives the notification manager.
    m_services->companion().setOnDeviceModel({}, {});
    m_services->account().setVerifyReminder({});
}

ThemeStore &VantleAgentApp::theme() const
{
    return m_services->theme();
}

void VantleAgentApp::step(const QString &name)
{
    m_completedSteps.append(name);
}

// Each step runs to its end before the next; none reports a failure or stops
// the sequence. The relay account id, when one is stored, becomes the active
// scope before the legacy moves, so it decides where legacy data lands.
//
// That matters only at the first start, before the legacy data moved: the
// stores built next load from the scope and the data moved into it, so the
// sequence runs here then. At every later start the scope and the legacy
// steps have nothing left to do, and nothing built next waits on what the
// keychain answers: the sequence runs on a worker, so that a slow keychain
// never holds up the window.
void VantleAgentApp::runStartUpSequence()
{
    appLog(QString::fromUtf8(InitializingLogLine));
    step(QStringLiteral("log"));

    static const QStringList keychainSteps
        = {QStringLiteral("backfillRelayAccountID"), QStringLiteral("adoptRelayAccount"),
           QStringLiteral("migrateLegacyAccountData"), QStringLiteral("migrateFileSecretsToKeychain"),
           QStringLiteral("migrateLegacyKeychainItems")};
    const auto run = [] {
        backfillRelayAccountID();
        // Not announced: the theme loaded above stays that of the previous scope
        // until the next announced change.
        adoptRelayAccountScope();
        migrateLegacyAccountData(legacySecretNames());
        migrateFileSecretsToKeychain();
        migrateLegacyKeychainItems(startupLegacyKeychainNames());
    };
    if (!isLegacyAccountDataMigrated()) {
        run();
        m_completedSteps.append(keychainSteps);
        return;
    }
    // On the secret writer, so that a key saved in the first moments is
    // written after the moves and never overwritten by an older copy.
    m_keychainSteps = runWithSecretWrites(run);
    m_keychainSteps.then(this, [this] { m_completedSteps.append(keychainSteps); });
}

MainWindow *VantleAgentApp::showMainWindow()
{
    if (!m_window) {
        m_window = new MainWindow(m_conversationServices, m_mainWindowViews);
        m_tasks = new StartUpTasks(m_services->project(), m_refreshers, m_window);
    }
    m_window->show();
    // Started by the user, the window takes the focus (a window manager may
    // still hold it back, as it does for any program).
    m_window->activateWindow();
    m_tasks->start();
    return m_window;
}

void VantleAgentApp::openForwardedURLs(const QStringList &urls)
{
    if (!m_window)
        return;
    m_window->show();
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->raise();
    m_window->activateWindow();
    for (const QString &url : urls) {
        appLog(QStringLiteral("Opened from another start: %1").arg(url.left(200)));
        openURL(QUrl(url, QUrl::StrictMode));
    }
}

void VantleAgentApp::openURL(const QUrl &url)
{
    if (m_window)
        m_window->contentView()->handleOpenURL(url);
}
