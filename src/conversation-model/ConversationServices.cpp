#include "conversation-model/ConversationServices.h"

#include "conversation-model/ConsoleEffectApplier.h"
#include "console/ConsoleLineClassification.h"
#include "console/ConsoleWindowState.h"
#include "config/SettingsStore.h"
#include "runtime/ConsoleRouter.h"
#include "runtime/PythonBridge.h"
#include "project/ProjectStore.h"
#include "project/ProjectEnv.h"
#include "voice/SpeakableText.h"
#include "voice/SpokenSendCode.h"

#include <QGuiApplication>
#include <QTimer>

ConversationServices ConversationServices::defaults(SettingsStore &settings, PythonBridge &bridge,
                                                    ProjectStore &project, LaterPass &later,
                                                    ConsoleWindowState::Stores window,
                                                    ConsoleEffectApplier::Targets effects)
{
    ConversationServices services = defaults(settings, effects.router, bridge, project, later);
    // The console reads the window's stores as they are when the line is sent.
    services.consoleSnapshot = [&settings, window] {
        ConsoleSnapshot snapshot;
        snapshot.window = ConsoleWindowState::fromStores(settings, window, false);
        return snapshot;
    };
    services.applyConsoleEffects
        = [effects](const QList<ConsoleEffect> &applied) { ConsoleEffectApplier(effects).apply(applied); };
    return services;
}

ConversationServices ConversationServices::defaults(SettingsStore &settings, AppRouter &router, PythonBridge &bridge,
                                                    ProjectStore &project, LaterPass &later)
{
    ConversationServices services;
    services.settings = &settings;
    services.router = &router;
    services.project = &project;
    services.later = &later;
    services.consoleSnapshot = [&settings] {
        ConsoleSnapshot snapshot;
        snapshot.window = ConsoleWindowState::fromSettings(settings, false);
        return snapshot;
    };
    services.applyConsoleEffects = [](const QList<ConsoleEffect> &) {};
    services.now = [] { return QDateTime::currentDateTime(); };
    services.speak = [](const QString &, bool) {};
    services.speakSpontaneous = [](const QString &) {};
    services.resetSpontaneousSpacing = [] {};
    services.speakableText = [](const QString &text) { return ::speakableText(text); };
    services.speakableTextFromHTML = [](const QString &html) { return ::speakableTextFromHTML(html); };
    services.postNotification = [](const QString &, const QString &) {};
    services.requestNotificationPermission = [] {};
    services.isApplicationActive = [] {
        return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
               && QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    services.recordActivity = [] {};
    services.resetOnDeviceConversation = [] {};
    services.isProjectOpen = [&project] { return ProjectEnv::isProjectChosen() || project.isExternal(); };
    services.stripSpokenSendCode = &SpokenSendCode::strip;
    PythonBridge *runtime = &bridge;
    services.routeLine = [runtime](QString line) -> QCoro::Task<std::optional<QString>> {
        return routeLineReadingKey(*runtime, std::move(line), consoleCommandWordList(),
                                   SettingsStore::uxoKeySecretName());
    };
    services.runPython
        = [runtime](QString code) -> QCoro::Task<QString> { return runPythonAsync(*runtime, std::move(code)); };
    services.renderPage = [](const PageRenderJob &, std::function<void(PageRenderOutcome)> done) {
        // No offscreen renderer is connected: the agent learns that at once.
        QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] {
            done(PageRenderOutcome{QStringLiteral("snapshot failed: no page renderer is available"), {}, {}});
        });
    };
    services.isAutocompleteLoaded = [] { return false; }; // no on-device model host in this build
    services.autocomplete = [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    return services;
}
