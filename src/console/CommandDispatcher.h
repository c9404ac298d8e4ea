#pragma once

#include "console/ConsolePaths.h"
#include "console/RemoteCommand.h"
#include "console/ShellFallback.h"
#include "console/ShellOperators.h"
#include "diagnostics/HelpEntry.h"
#include "extensions/CustomCommand.h"

#include "runtime/AgentRunHandler.h"
#include "runtime/ConsoleReply.h"
#include "runtime/ConsoleRequest.h"
#include "runtime/ConversationDispatcher.h"

#include <QFuture>
#include <QPromise>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class UsageStore;
class EdgeServer;
class GitCommands;
class GitRunner;
class PythonBridge;
struct ConsoleWindowState;

// The console interpreter of one conversation: every console line (typed,
// from a chip or a card link, or one stage of a pipeline) goes through run(),
// which decides whether a pipeline, a slash command, a built-in, the shell or
// the agent answers it and returns what the console shows, as typed parts.
//
// It is an actor: a QObject living on a thread of its own. Lines are queued
// onto that thread and run one at a time; blocking work (the runtime bridge,
// the shell fallback, file commands) blocks only this thread. Everything
// below "actor thread only" must be called there, which is how the pipeline
// runner reaches dispatchLine() again for each of its stages.
//
// A conversation holds it as its ConversationDispatcher; the end of the
// handle retires it (retire()).
class CommandDispatcher : public QObject, public ConversationDispatcher
{
    Q_OBJECT

public:
    using Handle = std::unique_ptr<CommandDispatcher, ConversationDispatcher::Retire>;

    // Waits up to `timeoutMs` for the threads of retired dispatchers to
    // finish; true when all did. For the end of the program (it runs when the
    // application object goes) and for owners of a bridge that goes next.
    static bool waitForRetired(int timeoutMs);

    // What a dispatcher is made with, besides its runtime bridge. Each is
    // optional: without an agent handler the agent family of lines answers
    // with a not-available card; without a seeder no agent roles are copied
    // into a project; without a help catalogue only the runtime's tool help
    // names are known to man.
    struct Parts
    {
        std::unique_ptr<AgentRunHandler> agent;
        // Copies the bundled agent roles into a project the first time a line runs in it.
        std::function<void(const QString &projectRoot)> agentRoleSeeder;
        // Runs git in the runtime and keeps its commit identity; shared with
        // the agent handler's automatic commit. Made here when not given.
        std::shared_ptr<GitRunner> git;
        // The laptop client and the file mirror the `remote` command reaches.
        RemoteCommand::Seams remote;
        // The on-device model host `ui web` may write its page with.
        std::shared_ptr<EdgeServer> edgeServer;
        // `pip` and `pip3`: runs pip for the project (blocking) and gives
        // the reply; none answers "not available yet".
        std::function<QString(const QStringList &arguments)> pip;
        // Where usage the runtime prints is counted: a store on the window's
        // thread that the dispatcher's thread never reads, only posts to.
        UsageStore *usage = nullptr;
    };

    // A new dispatcher on its own thread, speaking to `bridge`. Creating one
    // has no other effect.
    static Handle start(PythonBridge &bridge, Parts parts);
    // With no parts (an overload: Parts is not complete inside this class).
    static Handle start(PythonBridge &bridge);

    // --- any thread ---

    // Queues a line and resolves with its reply.
    QFuture<ConsoleReply> post(ConsoleRequest request);
    // The same, resumed on the caller's thread (an empty reply when the
    // dispatcher went first).
    QCoro::Task<ConsoleReply> run(ConsoleRequest request) override;
    // macCapabilityNote(), made between lines.
    QCoro::Task<QString> capabilityNote() override;
    // Runs `read` on the dispatcher's thread, between lines, and resolves
    // with its result (fields such as lastRunWasAgent are read this way).
    template<typename Read>
    auto ask(Read read) -> QFuture<std::invoke_result_t<Read, CommandDispatcher &>>
    {
        using Result = std::invoke_result_t<Read, CommandDispatcher &>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        QMetaObject::invokeMethod(
            this,
            [this, promise, read = std::move(read)] {
                promise->addResult(read(*this));
                promise->finish();
            },
            Qt::QueuedConnection);
        return future;
    }
    // Stop: ends the running shell command (and everything it started); the
    // later stages of the line do not run. The runtime is not interrupted.
    void stop() override;
    // Interrupts the runtime when a line is waiting on it.
    void interrupt() override;
    // For a line that did not end after stop(): ends the runtime child and
    // everything it started, so the line answers at once.
    void forceStop() override;
    // refreshHeldConfiguration() between lines, not waited for.
    void refreshConfiguration(ConsoleSnapshot snapshot) override;

    // --- the thread that made the dispatcher ---

    // The handler hears agentRunStarted on this thread.
    void setAgentRunStartedHandler(std::function<void(const AgentRunStart &)> handler) override;

signals:
    // Emitted on the dispatcher's thread right before an agent request
    // reaches the runtime, once the project's side channel is cleared for it.
    void agentRunStarted(const AgentRunStart &start);

public:
    // --- actor thread only ---

    // The body of run(): interprets one console line (or one stage of a
    // pipeline) with the snapshot of the line being run. Never throws.
    ConsoleReply dispatchLine(const QString &line);
    void prepareProcessEnvironment();

    // The console's project root and current directory as they are now.
    ConsolePathContext pathContext() const;
    QString runInZsh(const QString &line);
    QString changeDirectory(const QString &target);
    ConsoleReply runPipeline(const QList<ShellOperators::Stage> &stages);
    ConsoleReply slashCommand(const QString &name, const QString &rest);
    PythonBridge &bridge() const { return *m_bridge; }

    std::optional<QString> anchoredProject() const { return m_anchoredProject; }
    bool isInitialized() const { return m_isInitialized; }

    // Makes the next agent request configure the runtime again.
    void clearConfiguredSignature();
    // Hands the current settings to the runtime when they changed (commit
    // messages, notebook rewrites); the message to show instead, if any.
    std::optional<QString> ensureConfigured();
    // The same for a dispatcher without a console (notebook rewrites): the
    // settings come with the call instead of with a console line.
    std::optional<QString> ensureConfigured(const ConsoleSnapshot &snapshot);
    // After a key was saved or removed: a runtime that holds a configuration
    // is given the current one (even when a request could not run with it),
    // so no call of any caller uses the old key. One that was never
    // configured holds no keys and is left alone.
    void refreshHeldConfiguration(const ConsoleSnapshot &snapshot);

    // The agent runtime's tool help, fetched once per dispatcher (also when
    // the runtime answered nothing usable). Entries whose id is not a plain
    // word are left out.
    QList<HelpEntry> toolHelp();
    // The console's `help` (words after "help"): the page, or the no-help card.
    ConsoleReply helpPage(const QStringList &arguments);
    // The help page the Help buttons show, as one complete HTML document: the
    // catalogue, this computer's entry, the tool help and the slash commands.
    // It is not a console line: the per-line state stays as the last line left it.
    QString macCapabilityNote();
    // The console's `uxo` (words after "uxo"): plain text, not a card.
    QString uxoCommand(const QStringList &arguments);
    static QString uxoUsage();

    // The card that answers a command whose handler is not built yet.
    static ConsoleReply notAvailableCard(const QString &command);
    // The command card, or nothing for an empty output. Remembers the output
    // as the line's plain text, for a pipeline stage.
    ConsoleReply wrapAsCard(const QString &command, const QString &output);
    // The text a built-in printed for the line just run, before it became a
    // card; none when the line answered otherwise.
    std::optional<QString> lastPlainOutput() const { return m_lastPlainOutput; }
    // Above 0 while hooks of this console run; hooks fire only at 0.
    int hookDepth() const { return m_hookDepth; }

protected:
    // Ends the dispatcher without waiting for it: stops what it runs, then
    // its thread finishes the line it may still be in and deletes the
    // dispatcher, and the thread is deleted after it.
    void retire() override;

private:
    CommandDispatcher(PythonBridge &bridge, Parts parts);

    ConsoleReply routeWords(const QString &line, const QString &trimmed, const QStringList &words);
    QString runPython(const QStringList &arguments);
    ConsoleReply manPage(const QStringList &arguments);
    ConsoleReply runAgentFamily(const QStringList &words, bool plan);
    // `remote` with the words after it.
    ConsoleReply remoteCommand(const QStringList &words);
    // Slash commands by kind: canned agent requests, text answers, card answers.
    ConsoleReply slashPromptCommand(const QString &name, const QString &args);
    ConsoleReply localSlashCommand(const QString &name);
    ConsoleReply slashBuiltin(const QString &name, const QString &args);
    // Hands the pending crash to the agent with its playbooks.
    ConsoleReply crashCommand();
    // A slash or custom request, run as an ordinary agent request.
    ConsoleReply runSlashRequest(const QString &command, const QString &text);
    // The git family for the line being run.
    GitCommands gitCommands();
    // What an agent handler runs with for the line being run.
    AgentRunContext agentContext();
    // The line's snapshot with the secrets it names read here, off the
    // window's thread.
    void takeSnapshot(const ConsoleSnapshot &snapshot);
    // Clears the project's side channel for a new agent request and announces it.
    void announceAgentRun();
    // The text attached to the line being run, handed to its first agent request only.
    QString takeAttachedText();
    // What the line's snapshot holds of the window's stores.
    const ConsoleWindowState &window() const;
    // The text of a filter's last argument when it names a readable file.
    static std::optional<QString> filterInputFile(const QStringList &arguments, const ConsolePathContext &context);

    PythonBridge *m_bridge;
    ShellFallback m_shell;
    Parts m_parts;
    // Keeps the relay hosts of this console's last listing.
    RemoteCommand m_remote;
    // The snapshot of the line being run (the last line's between lines).
    ConsoleSnapshot m_snapshot;
    // What goes with the line being run to its agent request, never parsed.
    QString m_attachedText;

    // A line is being run (read from any thread by stop()).
    std::atomic<bool> m_lineRunning = false;
    bool m_isInitialized = false;
    std::optional<QString> m_anchoredProject;
    std::optional<QList<HelpEntry>> m_cachedToolHelp;
    std::optional<QString> m_lastPlainOutput;
    int m_hookDepth = 0;
    // Handed to the window with the next agent run's start.
    QList<ConsoleEffect> m_runStartEffects;
    // Lives on the thread that set the handler, so the announcements reach
    // the handler there; it goes on that thread too, at retirement.
    std::unique_ptr<QObject> m_runStartReceiver;
};
