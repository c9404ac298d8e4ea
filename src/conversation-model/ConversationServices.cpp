/*
 * Builds the set of callbacks a conversation works through, wired to the settings, router, project
 * and Python runtime passed in. Both public overloads go through one shared builder; the one given
 * window stores then replaces the console-effects callback, which the other leaves doing nothing.
 * The struct and its lambdas hold pointers and references to those objects, so the objects must
 * outlive the struct and its copies. Callbacks not assigned here, such as makeDispatcher, stay
 * empty, and calling an empty std::function throws, so they must be set before use.
 */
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

namespace {

// The services every conversation starts from. The snapshot of each line
// is taken when it is sent, so that edits of the stores reach the next
// line; what the console reads of the window comes from the window's stores,
// or from the settings alone without them.
ConversationServices baseServices(SettingsStore &settings, AppRouter &router, PythonBridge &bridge,
                                  ProjectStore &project, LaterPass &later,
                                  std::optional<ConsoleWindowState::Stores> window,
                                  ConversationServices::SnapshotSources sources)
{
    ConversationServices services;
    services.settings = &settings;
    services.router = &router;
    services.project = &project;
    services.later = &later;
    // Either source may be an empty function, so each is tested before it is called; without them
    // the snapshot starts from its defaults and the model counts as not loaded.
    services.consoleSnapshot = [&settings, window, sources] {
        ConsoleSnapshot snapshot = sources.runtimeSettings ? sources.runtimeSettings() : ConsoleSnapshot();
        const bool onDevice = sources.onDeviceModelLoaded && sources.onDeviceModelLoaded();
        // Comes after the runtime's snapshot, which fills the whole struct: in the other order
        // this part would be overwritten.
        snapshot.window = window ? ConsoleWindowState::fromStores(settings, *window, onDevice)
                                 : ConsoleWindowState::fromSettings(settings, onDevice);
        return snapshot;
    };
    // A function that does nothing rather than an empty one, so that callers can call it without a
    // test.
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
        // The cast gives null when there is no application object or only a QCoreApplication, and
        // the answer is then false without asking for the window state.
        return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
               && QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    services.recordActivity = [] {};
    services.resetOnDeviceConversation = [] {};
    services.isProjectOpen = [&project] { return ProjectEnv::isProjectChosen() || project.isExternal(); };
    services.stripSpokenSendCode = &SpokenSendCode::strip;
    PythonBridge *runtime = &bridge;
    // Returns the callee's task and is no coroutine itself: a lambda that awaited here would read
    // its capture from the closure, which may be gone by the time it resumes.
    services.routeLine = [runtime](QString line) -> QCoro::Task<std::optional<QString>> {
        return routeLineReadingKey(*runtime, std::move(line), consoleCommandWordList(),
                                   SettingsStore::uxoKeySecretName());
    };
    services.runPython
        = [runtime](QString code) -> QCoro::Task<QString> { return runPythonAsync(*runtime, std::move(code)); };
    // The zero timer runs `done` from the event loop, so the callback never comes before
    // renderPage has returned to its caller.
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

} // namespace

ConversationServices ConversationServices::defaults(SettingsStore &settings, AppRouter &router, PythonBridge &bridge,
                                                    ProjectStore &project, LaterPass &later)
{
    return baseServices(settings, router, bridge, project, later, std::nullopt, {});
}

ConversationServices ConversationServices::defaults(SettingsStore &settings, PythonBridge &bridge,
                                                    ProjectStore &project, LaterPass &later,
                                                    ConsoleWindowState::Stores window,
                                                    ConsoleEffectApplier::Targets effects, SnapshotSources sources)
{
    // The router is the one the effects go to, so the conversation and its console replies act on
    // the same hub.
    ConversationServices services
        = baseServices(settings, effects.router, bridge, project, later, window, std::move(sources));
    // The targets are copied into the lambda, and a new applier is made for each batch, so none of
    // its own state carries over.
    services.applyConsoleEffects
        = [effects](const QList<ConsoleEffect> &applied) { ConsoleEffectApplier(effects).apply(applied); };
    return services;
}
