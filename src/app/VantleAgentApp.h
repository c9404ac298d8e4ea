#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

#include "app/MainWindow.h"
#include "app/StartUpTasks.h"
#include "conversation-model/ConversationServices.h"
class AccountScope;
class AlwaysListening;
class AppServices;
class EdgeServer;
class PythonBridge;
class SettingsStore;
class ThemeApplier;
class ThemeStore;
class VoiceInput;
class VoiceOutput;

// The program's application object: runs the start-up sequence once, before
// any window exists, then shows the one main window and starts its tasks.
// The settings as a console (or the notebooks' AI rewrite) hands them to the
// runtime, read on the window's thread from the program's stores.
ConsoleSnapshot appConsoleSnapshot(const AppServices &services);

class VantleAgentApp : public QObject
{
    Q_OBJECT

public:
    static constexpr auto InitializingLogLine = "🚀 VantleAgentApp initializing";

    // Runs the start-up sequence; the QApplication must exist. Every part
    // reaches the agent runtime through `bridge`, which outlives the object.
    explicit VantleAgentApp(PythonBridge &bridge, QObject *parent = nullptr);
    ~VantleAgentApp() override;

    ThemeStore &theme() const;
    // The stores and services built once and handed down.
    AppServices &services() const { return *m_services; }
    // The names of the start-up steps in the order they ran. After the first
    // start the keychain's steps run on a worker and are named once all ended.
    QStringList completedSteps() const { return m_completedSteps; }

    // What every conversation works with: its console (the runtime bridge and
    // the agent runner), the snapshot each line carries, and the services.
    const ConversationServices &conversationServices() const { return m_conversationServices; }

    // The on-device model host; its models load on a worker of its own.
    EdgeServer &edgeServer() const { return *m_edgeServer; }

    MainWindow *showMainWindow();
    MainWindow *mainWindow() const { return m_window; }
    StartUpTasks *startUpTasks() const { return m_tasks; }
    // The price and harness refreshes the window's start-up tasks run: the
    // downloads, unless others are put in their place before the window shows.
    void setRemoteRefreshers(StartUpTasks::Refreshers refreshers) { m_refreshers = std::move(refreshers); }
    // The one speaker, the one dictation engine and its hands-free watchdog.
    VoiceOutput &voiceOutput() const { return *m_voiceOutput; }
    VoiceInput &voiceInput() const { return *m_voiceInput; }
    AlwaysListening &alwaysListening() const { return *m_alwaysListening; }

    // A URL the desktop handed to the program (command line or scheme handler).
    void openURL(const QUrl &url);
    // Links and files a second start of the program handed over: the window
    // comes forward and each is opened as a link or a notebook file.
    void openForwardedURLs(const QStringList &urls);

private:
    void runStartUpSequence();
    void buildVoice();
    void startEdgeServer();
    void buildConversationServices();
    void buildMainWindowViews();
    void step(const QString &name);

    QStringList m_completedSteps;
    // The start-up steps that wait on the keychain, when run on a worker.
    QFuture<void> m_keychainSteps;
    // Declared in this order so that each goes before what it uses.
    // Before the theme and the services, which listen to it.
    std::unique_ptr<AccountScope> m_accountScope;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<VoiceOutput> m_voiceOutput;
    std::unique_ptr<VoiceInput> m_voiceInput;
    std::unique_ptr<AlwaysListening> m_alwaysListening;
    ConversationServices m_conversationServices;
    MainWindowViews m_mainWindowViews;
    std::shared_ptr<EdgeServer> m_edgeServer;
    ThemeApplier *m_applier = nullptr;
    QPointer<MainWindow> m_window;
    StartUpTasks::Refreshers m_refreshers;
    StartUpTasks *m_tasks = nullptr;
};
