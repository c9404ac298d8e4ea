#pragma once

#include "console/AgentRunHandler.h"
#include "console/ConsolePaths.h"
#include "console/ShellFallback.h"
#include "console/ShellOperators.h"

#include <QFuture>
#include <QPromise>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class AgentRunHandler;
class PythonBridge;

// The console interpreter of one conversation: every console line (typed,
// from a chip or a card link, or one stage of a pipeline) goes through run(),
// which decides whether a pipeline, a slash command, a built-in, the shell or
// the agent answers it and returns the text the console shows.
//
// It is an actor: a QObject living on a thread of its own. Lines are queued
// onto that thread and run one at a time; blocking work (the runtime bridge,
// the shell fallback, file commands) blocks only this thread. Everything
// below "actor thread only" must be called there, which is how the pipeline
// runner reaches dispatchLine() again for each of its stages.
class CommandDispatcher : public QObject
{
    Q_OBJECT

public:
    // Ends a dispatcher made by start(): stops what it runs, then lets its
    // thread finish and deletes both.
    struct Retire
    {
        void operator()(CommandDispatcher *dispatcher) const;
    };
    using Handle = std::unique_ptr<CommandDispatcher, Retire>;

    // A new dispatcher on its own thread, speaking to `bridge` (the shared
    // runtime bridge unless a test gives its own). Creating one has no other
    // effect.
    static Handle start();
    static Handle start(PythonBridge &bridge);

    // Handlers of the agent family for new dispatchers; unset, those lines
    // answer with a not-available card.
    using AgentRunHandlerFactory = std::function<std::unique_ptr<AgentRunHandler>()>;
    static void setAgentRunHandlerFactory(AgentRunHandlerFactory factory);
    // Copies the bundled agent roles into a project the first time a line
    // runs in it; unset, nothing is copied.
    static void setAgentRoleSeeder(std::function<void(const QString &projectRoot)> seeder);
    // Looks a help entry up by id in the built-in help catalogue.
    static void setHelpCatalogueLookup(std::function<bool(const QString &id)> lookup);

    // --- any thread ---

    // Queues a line and resolves with its output.
    QFuture<QString> post(const QString &line);
    QCoro::Task<QString> run(QString line);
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
    // Stop: ends the running shell command (and everything it started);
    // the later stages of its line do not run.
    void stop();

    // --- actor thread only ---

    // The body of run(): interprets one console line. Never throws.
    QString dispatchLine(const QString &line);
    void prepareProcessEnvironment();

    // The console's project root and current directory as they are now.
    ConsolePathContext pathContext() const;
    QString runInZsh(const QString &line);
    QString changeDirectory(const QString &target);
    QString runPipeline(const QList<ShellOperators::Stage> &stages);
    QString slashCommand(const QString &name, const QString &rest);
    PythonBridge &bridge() const { return *m_bridge; }

    bool lastRunWasAgent() const { return m_lastRunWasAgent; }
    void setLastRunWasAgent(bool value) { m_lastRunWasAgent = value; }
    std::optional<QString> anchoredProject() const { return m_anchoredProject; }
    bool isInitialized() const { return m_isInitialized; }

    // The suggested actions of the last suggested-action run (the chips);
    // read after a line's result has arrived.
    QList<SuggestedAction> lastActions() const;
    // Makes the next agent request configure the runtime again.
    void clearConfiguredSignature();
    // Hands the current settings to the runtime when they changed (commit
    // messages, notebook rewrites); the message to show instead, if any.
    std::optional<QString> ensureConfigured();

    // The agent runtime's tool help ids, fetched once per dispatcher.
    QStringList toolHelpIds();
    // The help page the Help buttons show, as one complete HTML document. It
    // is not a console line: lastRunWasAgent and the other per-line state
    // stay as the last line left them.
    QString macCapabilityNote();

    // The card that answers a command whose handler is not built yet.
    static QString notAvailableCard(const QString &command);
    // "@@HTML@@" + command card, or nothing for an empty output. Remembers
    // the output as the line's plain text, for a pipeline stage.
    QString wrapAsCard(const QString &command, const QString &output);
    // The text a built-in printed for the line just run, before it became a
    // card; none when the line answered otherwise.
    std::optional<QString> lastPlainOutput() const { return m_lastPlainOutput; }

    static constexpr auto ClearScreen = "\x1b[2J";

private:
    explicit CommandDispatcher(PythonBridge &bridge);

    QString routeWords(const QString &line, const QString &trimmed, const QStringList &words);
    QString runPython(const QStringList &arguments);
    QString manPage(const QStringList &arguments);
    QString runAgentFamily(const QStringList &words, bool plan);
    // The text of a filter's last argument when it names a readable file.
    static std::optional<QString> filterInputFile(const QStringList &arguments, const ConsolePathContext &context);

    PythonBridge *m_bridge;
    ShellFallback m_shell;
    std::unique_ptr<AgentRunHandler> m_agentHandler;

    bool m_isInitialized = false;
    std::optional<QString> m_anchoredProject;
    bool m_lastRunWasAgent = false;
    std::optional<QStringList> m_cachedToolHelp;
    std::optional<QString> m_lastPlainOutput;
};
