#pragma once

#include "console/ConsoleWindowState.h"
#include "conversation-model/ConsoleEffectApplier.h"
#include "runtime/ConversationDispatcher.h"
#include "conversation-model/PageRender.h"
#include "runtime/ConsoleEffect.h"
#include "runtime/ConsoleRequest.h"

#include <QDateTime>

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The neighbours the conversation model calls but does not own: its console
// interpreter and the snapshot each line runs with, speech, the idle
// companion, local notifications, the on-device model host and the
// project-open test, the line router, the page renderer and the clock. The
// application builds them once and hands them to every conversation; tests
// watch the calls. Each is a function; the defaults do the least that is
// still true (no console, no speech, no notification), except the pure text
// helpers of speech and dictation, which are the real ones.
class AppRouter;
class BackgroundPool;
class ConversationStore;
class IdleCompanion;
class LaterPass;
class PythonBridge;
class ProjectStore;
class SettingsStore;

struct ConversationServices
{
    // The program's settings, which outlive every conversation; always set.
    SettingsStore *settings = nullptr;
    // The window's request hub, which outlives every conversation; always
    // set. The conversation tells it whether the agent runs and asks it for
    // the Files tab; the window's screens read and write it too.
    AppRouter *router = nullptr;
    // The open project, whose root changes the conversation follows; always set.
    ProjectStore *project = nullptr;
    // The open project's saved conversations; none keeps nothing and lists none.
    ConversationStore *conversations = nullptr;
    // The batch threads the side channel is read on; none reads it on Qt's
    // common pool.
    BackgroundPool *background = nullptr;
    // The window's one queue of put-off work, which the conversation's
    // models and views share with the rest of the window; always set.
    LaterPass *later = nullptr;
    // Makes the console interpreter of one conversation.
    ConversationDispatcher::Factory makeDispatcher;
    // What the console needs from the window's side for one line.
    std::function<ConsoleSnapshot()> consoleSnapshot;
    // Applies what a console reply changes on the window's side, when it arrives.
    std::function<void(const QList<ConsoleEffect> &effects)> applyConsoleEffects;
    // The time as the conversation sees it.
    std::function<QDateTime()> now;
    // Speech output: speak a reply (force ignores the spoken-replies settings).
    std::function<void(const QString &text, bool force)> speak;
    // An unprompted remark ("@@SAY@@" lines); spaced and filtered by the speaker.
    std::function<void(const QString &text)> speakSpontaneous;
    // Forgets when the last spontaneous remark was made (start of an agent run).
    std::function<void()> resetSpontaneousSpacing;
    // Reply text and card pages turned into speech text.
    std::function<QString(const QString &text)> speakableText;
    std::function<QString(const QString &html)> speakableTextFromHTML;
    // Local notifications.
    std::function<void(const QString &title, const QString &body)> postNotification;
    std::function<void()> requestNotificationPermission;
    std::function<bool()> isApplicationActive;
    // The idle companion's last activity.
    std::function<void()> recordActivity;
    // The idle companion the conversation screen starts and stops; none says nothing.
    IdleCompanion *companion = nullptr;
    // The on-device model host's own conversation.
    std::function<void()> resetOnDeviceConversation;
    // True when a project is open ("project.chosen" or a folder the user opened).
    std::function<bool()> isProjectOpen;
    // The transcript without a trailing spoken send code, or none.
    std::function<std::optional<QString>(const QString &transcript, const QString &code)> stripSpokenSendCode;
    // The runtime's router for an ambiguous line: "shell", "agent" or none.
    std::function<QCoro::Task<std::optional<QString>>(QString line)> routeLine;
    // Runs a program in the agent runtime and gives back what it printed
    // (the document extractor of attached office files).
    std::function<QCoro::Task<QString>(QString code)> runPython;
    // The offscreen page renderer for the agent's screenshot requests.
    PageRenderer renderPage;
    // The on-device autocomplete model: whether it is loaded, and its
    // continuation of a prefix given recent reply text (none when it has none).
    std::function<bool()> isAutocompleteLoaded;
    std::function<QCoro::Task<std::optional<QString>>(QString prefix, QString recent)> autocomplete;

    // What a line's snapshot is taken from besides the settings and the
    // window's stores, on the window's thread: the runtime's settings (none:
    // the console's own defaults) and whether the on-device model is loaded
    // (none: it is not).
    struct SnapshotSources
    {
        std::function<ConsoleSnapshot()> runtimeSettings;
        std::function<bool()> onDeviceModelLoaded;
    };

    // No window stores: a line's snapshot holds only what `settings` tell,
    // and its effects go nowhere. Lines are routed and programs run on
    // `bridge`, which outlives every conversation.
    static ConversationServices defaults(SettingsStore &settings, AppRouter &router, PythonBridge &bridge,
                                         ProjectStore &project, LaterPass &later);
    // A line's snapshot copied from `settings`, `window` and `sources` and
    // its effects applied to `effects`, both on the window's thread.
    static ConversationServices defaults(SettingsStore &settings, PythonBridge &bridge, ProjectStore &project,
                                         LaterPass &later, ConsoleWindowState::Stores window,
                                         ConsoleEffectApplier::Targets effects, SnapshotSources sources = {});
};
