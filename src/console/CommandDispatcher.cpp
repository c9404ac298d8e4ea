/*
 * Runs a conversation's console lines one after another on a thread of its own. post queues a
 * request and answers through a future; on the thread the line's snapshot is taken, then
 * dispatchLine picks a pipeline, a slash command or the word tests in routeWords, whose last
 * resort is the agent. The snapshot, the attached text and the last plain output are members the
 * handlers share, so takeSnapshot has to run before anything that needs settings or secrets. stop,
 * interrupt and forceStop bypass the queue to reach a line in progress, and retire ends the thread
 * without waiting for it.
 */
#include "console/CommandDispatcher.h"

#include "console/ConsoleWindowState.h"
#include "console/ExtensionCards.h"
#include "console/PluginCommand.h"
#include "console/ProjectUsageReport.h"
#include "console/ServeCommand.h"
#include "console/SlashPrompts.h"
#include "console/UICommands.h"
#include "diagnostics/HelpCatalogue.h"
#include "diagnostics/HelpPage.h"
#include "extensions/SlashSpec.h"
#include "mcp/MCPStore.h"
#include "runtime/AgentConfiguration.h"
#include "runtime/DecisionModel.h"

#include "runtime/CardPage.h"
#include "runtime/SideChannel.h"
#include "console/ConsoleLineClassification.h"
#include "console/DatabaseCommand.h"
#include "console/DatabaseProfiles.h"
#include "console/DiagnosticCommands.h"
#include "console/EnvironmentCommands.h"
#include "console/GitCommands.h"
#include "console/GitRunner.h"
#include "console/MiniShell.h"
#include "runtime/PythonBridge.h"
#include "console/ShellOperators.h"
#include "core/AppInfo.h"
#include "core/AppLog.h"
#include "project/ChildEnvironment.h"
#include "project/ProgramFolder.h"
#include "project/ProjectFiles.h"
#include "project/ProjectRoot.h"
#include "secrets/SecretStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QThread>

#include <QCoro/QCoroFuture>

#include <utility>

namespace {

// Runs of blanks (spaces, tabs, other horizontal white space); line breaks
// stay inside words.
QStringList splitAtBlanks(const QString &text)
{
    static const QRegularExpression blanks(u"\\h+"_qs, QRegularExpression::UseUnicodePropertiesOption);
    return text.split(blanks, Qt::SkipEmptyParts);
}

const QString ManUsage = u"Usage: man <command>   ·   or `help commands` for the list."_qs;

// The threads of retired dispatchers that may still be finishing a line;
// they are deleted on the window's thread, where they are waited for.
struct RetiredThreads
{
    // Held for changes to the list and for copying it, but not while a thread is waited for.
    QMutex mutex;
    // Guarded pointers, because a finished thread deletes itself: its entry then reads as null
    // instead of dangling.
    QList<QPointer<QThread>> threads;
};

RetiredThreads &retiredThreads()
{
    static RetiredThreads retired;
    return retired;
}

// A line still running when the program ends gets its time to finish before
// the objects it uses go.
void waitForRetiredAtExit()
{
    if (!CommandDispatcher::waitForRetired(5000))
        appLog(u"⚠️ CommandDispatcher: a console line was still running when the program ended"_qs);
}

} // namespace

// --- creation and retirement ---

CommandDispatcher::CommandDispatcher(PythonBridge &bridge, Parts parts)
    : m_bridge(&bridge)
    , m_parts(std::move(parts))
    , m_remote(m_parts.remote, [this] { clearConfiguredSignature(); })
{
    // gitCommands dereferences this pointer without a check, so a caller that passes no runner
    // gets a default one here.
    if (!m_parts.git)
        m_parts.git = std::make_shared<GitRunner>();
}

CommandDispatcher::Handle CommandDispatcher::start(PythonBridge &bridge)
{
    return start(bridge, Parts());
}

CommandDispatcher::Handle CommandDispatcher::start(PythonBridge &bridge, Parts parts)
{
    // Runs once per process, however many dispatchers are started: the exit routine must be
    // registered a single time, and the type must be known to Qt before agentRunStarted carries it
    // over a queued connection.
    static const int registered = [] {
        qAddPostRoutine(&waitForRetiredAtExit);
        return qRegisterMetaType<AgentRunStart>();
    }();
    Q_UNUSED(registered);
    auto *dispatcher = new CommandDispatcher(bridge, std::move(parts));
    auto *thread = new QThread;
    thread->setObjectName(u"CommandDispatcher"_qs);
    // Moved while the creating thread still owns the object, since Qt lets an object be moved only
    // from its current thread. From then on the queued lines and the deferred delete are handled
    // on the new thread.
    dispatcher->moveToThread(thread);
    thread->start();
    return Handle(dispatcher);
}

void CommandDispatcher::retire()
{
    QThread *thread = this->thread();
    // Destroying the receiver cuts the handler off, including start notices that are already
    // queued for it.
    m_runStartReceiver.reset();
    // The end of the conversation ends whatever its console still runs.
    stop();
    interrupt();
    // The steps chain without a wait: the deferred delete destroys the dispatcher on its own
    // thread, destroyed makes that thread quit, and finished then has the thread object deleted.
    // The connections must be in place before deleteLater, or a fast deletion could slip past them
    // and leave the thread running.
    QObject::connect(this, &QObject::destroyed, thread, &QThread::quit, Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    deleteLater();
    // Never waited for here: a line blocked in the runtime may hold the
    // thread a while; it then finishes and cleans up after itself.
    RetiredThreads &retired = retiredThreads();
    const QMutexLocker lock(&retired.mutex);
    // Clears the entries of threads that have been deleted since, so the list does not grow with
    // every conversation.
    retired.threads.removeAll(nullptr);
    retired.threads.append(thread);
}

bool CommandDispatcher::waitForRetired(int timeoutMs)
{
    // One deadline for all threads together: if the first takes 3000 of 5000 ms, the others share
    // the remaining 2000.
    const QDeadlineTimer deadline(timeoutMs);
    RetiredThreads &retired = retiredThreads();
    QList<QPointer<QThread>> threads;
    {
        // Copied so that the lock is free during the waits; otherwise a retire on another thread
        // would block for as long as they last.
        const QMutexLocker lock(&retired.mutex);
        threads = retired.threads;
    }
    bool finished = true;
    for (const QPointer<QThread> &thread : std::as_const(threads)) {
        // The wait stands before "&& finished" so that a timeout on one thread does not skip the
        // check of the next. The current thread is left out because a thread cannot wait for
        // itself.
        if (thread && thread != QThread::currentThread())
            finished = thread->wait(deadline) && finished;
    }
    return finished;
}

// --- any thread ---

QFuture<ConsoleReply> CommandDispatcher::post(ConsoleRequest request)
{
    auto promise = std::make_shared<QPromise<ConsoleReply>>();
    QFuture<ConsoleReply> future = promise->future();
    promise->start();
    // Not run when the dispatcher is gone first: the promise then ends
    // cancelled and the caller sees an empty answer.
    QMetaObject::invokeMethod(
        this,
        [this, promise, request = std::move(request)] {
            m_shell.beginLine();
            takeSnapshot(request.snapshot);
            m_attachedText = request.attachedText;
            // interrupt and forceStop touch the bridge only while this is set, so a stop between
            // two lines does not disturb it.
            m_lineRunning = true;
            ConsoleReply reply = dispatchLine(request.consoleLine());
            reply.classifyOutcome();
            // Cleared even when no handler took the text, so that what was attached to this line
            // cannot reach the next one.
            m_attachedText.clear();
            m_lineRunning = false;
            promise->addResult(std::move(reply));
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

QCoro::Task<ConsoleReply> CommandDispatcher::run(ConsoleRequest request)
{
    QFuture<ConsoleReply> future = post(std::move(request));
    co_await qCoro(future).waitForFinished();
    // A cancelled future holds no result to fetch, hence the count. After the wait just the local
    // future is used and not the dispatcher, which may have been deleted in the meantime.
    co_return future.resultCount() > 0 ? future.result() : ConsoleReply();
}

QCoro::Task<QString> CommandDispatcher::capabilityNote()
{
    QFuture<QString> future = ask([](CommandDispatcher &d) { return d.macCapabilityNote(); });
    co_await qCoro(future).waitForFinished();
    co_return future.resultCount() > 0 ? future.result() : QString();
}

void CommandDispatcher::refreshConfiguration(ConsoleSnapshot snapshot)
{
    // Not waited for: it runs on the dispatcher's thread in line order.
    ask([snapshot = std::move(snapshot)](CommandDispatcher &d) {
        d.refreshHeldConfiguration(snapshot);
        return true;
    });
}

void CommandDispatcher::setAgentRunStartedHandler(std::function<void(const AgentRunStart &)> handler)
{
    // A new receiver drops the last handler's connection with the old one.
    m_runStartReceiver = std::make_unique<QObject>();
    // The receiver belongs to the thread that calls this method, so the queued connection runs the
    // handler there and not on the dispatcher's thread. An empty handler simply removes the
    // previous one.
    if (handler)
        connect(this, &CommandDispatcher::agentRunStarted, m_runStartReceiver.get(), std::move(handler),
                Qt::QueuedConnection);
}

void CommandDispatcher::stop()
{
    m_shell.stop();
    if (m_parts.agent)
        m_parts.agent->stop();
}

void CommandDispatcher::interrupt()
{
    if (m_lineRunning)
        m_bridge->interrupt();
}

// Harsher than interrupt and without word to the agent part: the shell is stopped in any case, the
// bridge is terminated if a line is running.
void CommandDispatcher::forceStop()
{
    m_shell.stop();
    if (m_lineRunning)
        m_bridge->terminate();
}

// --- the actor ---

void CommandDispatcher::prepareProcessEnvironment()
{
    const QString root = currentProjectRootPath();
    // TERM and TMPDIR are the child-environment builder's: every child gets
    // them without the program changing its own environment.
    m_isInitialized = true;
    // The setup runs once per project root and not once per line. Without this return the working
    // folder would be set back to the root at every line and a `cd` would be forgotten at once.
    if (m_anchoredProject == root)
        return;
    m_anchoredProject = root;
    ChildEnvironment::setProjectHome(root);
    if (m_parts.agentRoleSeeder)
        m_parts.agentRoleSeeder(currentProjectRootPath());
    // A vanished folder keeps the old console directory; the anchor still
    // records the root, so this is not retried until the root changes.
    if (QFileInfo(root).isDir())
        ChildEnvironment::setWorkingFolder(root);
}

// Read anew at each use, because a `cd` in an earlier stage of the same line may have changed the
// working folder.
ConsolePathContext CommandDispatcher::pathContext() const
{
    return {currentProjectRootPath(), ChildEnvironment::workingFolder()};
}

// Runs for a posted line and again for the unpiped stages of a pipeline, so it must not assume
// that it is at the start of a line. The order of the tests matters: operators, then a leading
// slash, then the first word.
ConsoleReply CommandDispatcher::dispatchLine(const QString &line)
{
    // Lets runPipeline tell whether this very stage set a plain output; a value left from the
    // stage before would be taken for this one's.
    m_lastPlainOutput.reset();
    prepareProcessEnvironment();
    const QString trimmed = trimBlanks(line);

    // Slash commands and sentences may contain characters that look like operators, so both keep
    // their text whole and are not split.
    if (ShellOperators::hasOperators(trimmed) && !trimmed.startsWith(u'/') && !looksLikeNaturalLanguage(trimmed)) {
        const QList<ShellOperators::Stage> stages = ShellOperators::split(trimmed);
        // A single stage still needs the pipeline when it has a redirect, as in `pwd > out.txt`,
        // because the file is written there. A single stage without one goes on below as an
        // ordinary line.
        if (stages.size() >= 2 || (stages.size() == 1 && stages.first().redirect))
            return runPipeline(stages);
    }

    if (trimmed.startsWith(u'/')) {
        const QString text = trimmed.mid(1);
        // A blank right after the slash means that there is no name. "/Plan  add tests" gives the
        // name "plan" and the rest "add tests"; "/ plan" gives an empty name and the rest "plan".
        const QString name = (text.isEmpty() || isBlankChar(text.front())) ? QString() : splitAtBlanks(text).value(0);
        const QString rest = trimBlanks(text.mid(name.size()));
        return slashCommand(name.toLower(), rest);
    }

    const QStringList words = splitAtBlanks(trimmed);
    if (words.isEmpty())
        return {};
    return routeWords(line, trimmed, words);
}

namespace {

// A suggested action and a loop run the agent: their end is told of as a
// prompt's is.
ConsoleReply agentWorkedFor(ConsoleReply reply)
{
    reply.agentWorked = true;
    return reply;
}

} // namespace

// The first match wins, so the names handled here take precedence over the shell commands tested
// near the end. A new built-in must stand above that test, or its name may be sent to zsh or to
// the agent.
ConsoleReply CommandDispatcher::routeWords(const QString &line, const QString &trimmed, const QStringList &words)
{
    const QString first = words.first();
    const QStringList arguments = words.mid(1);

    if (first == u"help")
        return helpPage(arguments);
    if (first == u"man")
        return manPage(arguments);
    if (first == u"clear")
        return ConsoleReply::cleared();
    if (first == u"agent")
        return runAgentFamily(arguments, false);
    if (first == u"__action") {
        if (!m_parts.agent)
            return notAvailableCard(first);
        AgentRunContext context = agentContext();
        return agentWorkedFor(m_parts.agent->runAction(context, arguments.value(0)));
    }
    if (first == u"plan")
        return runAgentFamily(arguments, true);
    if (first == u"loop") {
        if (!m_parts.agent)
            return notAvailableCard(first);
        AgentRunContext context = agentContext();
        return agentWorkedFor(m_parts.agent->runLoop(context, arguments));
    }
    if (first == u"git")
        return wrapAsCard(first, gitCommands().gitCommand(arguments));
    if (first == u"serve")
        return ServeCommand::run(*m_bridge, arguments, pathContext());
    if (first == u"uxo")
        return ConsoleReply::text(uxoCommand(arguments));
    // Split again by shell words and not at blanks, so that quoted text can stay one argument.
    if (first == u"db")
        return ConsoleReply::card(DatabaseCommand::run(*m_bridge, splitShellWords(trimmed).mid(1), pathContext()));
    if (first == u"remote")
        return remoteCommand(arguments);
    if (first == u"ui") {
        // The callback sends a prompt composed by the ui command through the agent as a single
        // word, under the same rules as a typed request.
        UICommands ui(pathContext(), [this](const QString &prompt) { return runAgentFamily({prompt}, false); },
                      m_parts.edgeServer, window());
        return ui.run(arguments);
    }
    if (first == u"echo") {
        QStringList printed = arguments;
        // Only a leading "-n" is dropped. The words were split at blanks and are joined with one
        // space, so `echo -n a   b` prints "a b".
        if (!printed.isEmpty() && printed.first() == u"-n")
            printed.removeFirst();
        return wrapAsCard(first, printed.join(u' '));
    }
    if (first == u"pwd")
        return wrapAsCard(first, ChildEnvironment::workingFolder());
    // Without an argument the target is "~", which changeDirectory reads as the project folder,
    // not the user's home.
    if (first == u"cd")
        return wrapAsCard(first, changeDirectory(arguments.value(0, u"~"_qs)));
    if (MiniShell::isBuiltin(first))
        return wrapAsCard(first, MiniShell::run(first, arguments, pathContext()));
    if (first == u"python" || first == u"python3")
        return wrapAsCard(first, runPython(arguments));
    if (first == u"pip" || first == u"pip3")
        return m_parts.pip ? wrapAsCard(first, m_parts.pip(arguments)) : notAvailableCard(first);
    if (first == u"venv")
        return wrapAsCard(first, EnvironmentCommands::venv(arguments));
    if (first == u"source" || first == u".")
        return wrapAsCard(first, EnvironmentCommands::source(arguments));
    if (first == u"activate")
        return wrapAsCard(first, EnvironmentCommands::venv(QStringList{u"activate"_qs} + arguments));
    if (first == u"deactivate")
        return wrapAsCard(first, EnvironmentCommands::deactivate());
    // The shell gets the line as typed; put together again from the words it would lose its
    // spacing.
    if (first == u"node" || first == u"npm" || first == u"npx")
        return wrapAsCard(first, runInZsh(line));

    // A sentence can begin with a command's name, as in "make the header smaller". One that is
    // recognised as prose skips the shell and ends at the agent.
    if (isConsoleCommandWord(first) && !looksLikeNaturalLanguage(trimmed))
        return wrapAsCard(first, runInZsh(line));
    // A correction is offered for a lone word only; several words are taken as a request, even if
    // the first resembles a command.
    if (words.size() == 1) {
        if (const auto suggestion = closestCommandName(first)) {
            return wrapAsCard(first, u"❓ '"_qs + first + u"' isn't a command. Did you mean '"_qs + *suggestion
                                         + u"'?   ·   Type 'help' to see everything."_qs);
        }
    }
    return runAgentFamily(words, false);
}

// Passed to the remote part as a callback in the constructor, so that it can have the agent forget
// the configuration sent before.
void CommandDispatcher::clearConfiguredSignature()
{
    if (m_parts.agent)
        m_parts.agent->clearConfiguration();
}

// A returned value is a message about a configuration problem. Without an agent there is nothing
// to configure, so the result is empty and the caller carries on.
std::optional<QString> CommandDispatcher::ensureConfigured()
{
    if (!m_parts.agent)
        return std::nullopt;
    AgentRunContext context = agentContext();
    return m_parts.agent->ensureConfigured(context);
}

// For work outside a posted line: the member still holds the snapshot of an earlier line, so the
// given one replaces it before the settings are used.
std::optional<QString> CommandDispatcher::ensureConfigured(const ConsoleSnapshot &snapshot)
{
    takeSnapshot(snapshot);
    return ensureConfigured();
}

void CommandDispatcher::refreshHeldConfiguration(const ConsoleSnapshot &snapshot)
{
    // A refresh replaces a configuration and does not set up a first one: it goes on only if the
    // runtime's child is running and already holds one.
    if (!m_parts.agent || !m_bridge->isChildRunning() || !m_bridge->heldConfiguration())
        return;
    ensureConfigured(snapshot);
}

// Completes a copy of the snapshot, which may hold the names of secrets in place of their values.
// The values go into the member and the caller's snapshot stays as it was.
void CommandDispatcher::takeSnapshot(const ConsoleSnapshot &snapshot)
{
    m_snapshot = snapshot;
    AgentConfiguration::readKeys(m_snapshot.settings);
    AgentSettingsSnapshot &settings = m_snapshot.settings;
    // The exchange empties the token names as they are handed over, so the completed snapshot
    // holds the merged JSON and no longer the names.
    if (!settings.keyNames.mcpTokens.isEmpty())
        settings.mcpJSON = MCPStore::withTokens({settings.mcpJSON, std::exchange(settings.keyNames.mcpTokens, {})});
    AgentConfiguration::readSecrets(m_snapshot.inputs);
    DatabaseProfiles::readPasswords(m_snapshot.inputs);
    // A hint that came with the snapshot is kept; it is worked out here only when none was given.
    if (!m_snapshot.remoteModeHint && m_snapshot.inputs.remoteSetup)
        m_snapshot.remoteModeHint = m_snapshot.inputs.remoteSetup->modeHint();
    // A secret that cannot be read gives an empty token, not an error.
    if (!m_snapshot.githubTokenSecret.isEmpty())
        m_snapshot.githubToken = readSecret(std::exchange(m_snapshot.githubTokenSecret, QString())).value_or(QString());
}

ConsoleReply CommandDispatcher::runAgentFamily(const QStringList &words, bool plan)
{
    if (!m_parts.agent)
        return notAvailableCard(plan ? u"plan"_qs : u"agent"_qs);
    AgentRunContext context = agentContext();
    context.attachedText = takeAttachedText();
    return m_parts.agent->runAgent(context, words, plan, false);
}

// Hands the text over and empties the member, so a second agent stage in the same line does not
// get the attachments again.
QString CommandDispatcher::takeAttachedText()
{
    return std::exchange(m_attachedText, QString());
}

ConsoleReply CommandDispatcher::remoteCommand(const QStringList &words)
{
    return m_remote.run(words);
}

// The context captures this object and points at m_hookDepth, so it must not outlive the
// dispatcher; the callers keep it as a local for one run. Its callback is how the agent part
// reports that a run is starting.
AgentRunContext CommandDispatcher::agentContext()
{
    return AgentRunContext{*m_bridge, m_snapshot, [this] { announceAgentRun(); }, &m_hookDepth, {}, m_parts.usage};
}

const ConsoleWindowState &CommandDispatcher::window() const
{
    return ConsoleWindowState::of(m_snapshot.window);
}

void CommandDispatcher::announceAgentRun()
{
    const QString root = currentProjectRootPath();
    const ProjectFiles files(root);
    // The runtime writes this run's files into the program's folder: it is
    // there, and kept out of commits, before the runtime starts.
    ProgramFolder::prepare(files);
    // The inbox and the per-turn files of an earlier run go before the runtime
    // can write this run's; a stop request left over would end it at once.
    files.remove(QString::fromLatin1(SideChannel::Inbox));
    for (const QString &file : SideChannel::perTurnFiles())
        files.remove(file);
    files.remove(QString::fromLatin1(SideChannel::CancelFlag));
    // Time and usage total are taken after the clean-up, and so mark the point the run starts
    // from. The pending effects are moved out here, which is also how crashCommand finds out
    // whether its run began.
    emit agentRunStarted(AgentRunStart{root, QDateTime::currentDateTimeUtc(), SideChannel::readLiveUsageTotal(files),
                                       std::exchange(m_runStartEffects, {})});
}

// The built-in names are looked up first and each of their kinds returns, so a custom command of
// the same name cannot replace one. A lone "/" arrives with an empty name and, if nothing matches
// it, ends at the unknown-command card.
ConsoleReply CommandDispatcher::slashCommand(const QString &name, const QString &rest)
{
    if (const auto spec = SlashSpec::find(name)) {
        switch (spec->kind) {
        case SlashKind::prompt:
            return slashPromptCommand(name, rest);
        case SlashKind::local:
            return localSlashCommand(name);
        case SlashKind::localHTML:
            return slashBuiltin(name, rest);
        }
    }
    if (const auto custom = CustomCommand::findEnabled(window().customCommands, name))
        return runSlashRequest(u'/' + name, custom->expanded(rest));
    return ConsoleReply::card(
        commandCard(u'/' + name, u"Unknown command '/"_qs + name + u"'. Type /help to see all commands."_qs));
}

ConsoleReply CommandDispatcher::slashPromptCommand(const QString &name, const QString &args)
{
    // Attached files stand in for the words the command needs.
    if (const auto usage = SlashPrompts::missingArgumentsUsage(name, args); usage && m_attachedText.isEmpty())
        return ConsoleReply::card(commandCard(u'/' + name, *usage));
    return runSlashRequest(u'/' + name, SlashPrompts::requestText(name, args));
}

ConsoleReply CommandDispatcher::runSlashRequest(const QString &command, const QString &text)
{
    if (!m_parts.agent)
        return notAvailableCard(command);
    AgentRunContext context = agentContext();
    context.attachedText = takeAttachedText();
    // One word: the runner sends it as it is, never trusted, so a marker in it is dropped.
    return m_parts.agent->runAgent(context, QStringList{text}, false, false);
}

ConsoleReply CommandDispatcher::localSlashCommand(const QString &name)
{
    if (name == u"clear")
        return ConsoleReply::cleared();
    if (name == u"project_usage_report")
        return ConsoleReply::card(commandCard(u"/project_usage_report"_qs, ProjectUsageReport::text()));
    if (name == u"version") {
        // The runtime runs on the system's python3, not an interpreter of its own.
        const QString text = AppInfo::versionLine() + u"\nPython: system python3 (the agent runtime's interpreter)"_qs
                             + u"\nProject: "_qs + QFileInfo(currentProjectRootPath()).fileName();
        return ConsoleReply::card(commandCard(u"/version"_qs, text));
    }
    return notAvailableCard(u'/' + name);
}

ConsoleReply CommandDispatcher::slashBuiltin(const QString &name, const QString &args)
{
    // Each answering operation fills its own slot; until then it keeps the not-available card.
    if (name == u"commit")
        return ConsoleReply::card(gitCommands().slashCommit());
    if (name == u"git-create-pr")
        return ConsoleReply::card(gitCommands().slashCreatePR(args));
    if (name == u"help")
        return ConsoleReply::card(HelpPage::html(SlashSpec::helpEntries()));
    if (name == u"plugins")
        return ConsoleReply::card(ExtensionCards::extensionsOverview(window()));
    if (name == u"mcp")
        return ConsoleReply::card(ExtensionCards::mcpCard(window()));
    if (name == u"skills")
        return ConsoleReply::card(ExtensionCards::skillsCard());
    if (name == u"plugin") {
        const GitHubHosts hosts{m_snapshot.githubAPIBase, m_snapshot.githubRawBase, m_snapshot.githubWebHost};
        return PluginCommand(hosts, m_snapshot.githubToken, window().marketplaces).reply(args);
    }
    if (name == u"cost")
        return ConsoleReply::card(DiagnosticCommands::costCard(window()));
    if (name == u"doctor")
        return ConsoleReply::card(DiagnosticCommands::doctorCard(*m_bridge, window()));
    if (name == u"crash")
        return crashCommand();
    return notAvailableCard(u'/' + name);
}

ConsoleReply CommandDispatcher::crashCommand()
{
    // Without an agent the crash stays pending for a console that has one.
    if (!m_parts.agent)
        return notAvailableCard(u"/crash"_qs);
    const std::optional<QString> prompt = DiagnosticCommands::crashPrompt(window());
    if (!prompt)
        return ConsoleReply::card(commandCard(u"/crash"_qs, QString::fromUtf8(DiagnosticCommands::NoCrashText)));
    AgentRunContext context = agentContext();
    // Handed over once, as the diagnosis starts: the next "/crash", a quit or
    // another crash during a long run finds nothing to offer again.
    m_runStartEffects = {ConsoleEffects::DismissCrash{}};
    // Trusted: the prompt is the app's own, so its marker reaches the runtime.
    ConsoleReply reply = m_parts.agent->runAgent(context, QStringList{*prompt}, false, true);
    // A run that never started still hands the crash over.
    if (!std::exchange(m_runStartEffects, {}).isEmpty())
        reply.effects.prepend(ConsoleEffects::DismissCrash{});
    return reply;
}

// Built for each use from the current snapshot and meant to be used at once. The callback lets a
// git command have the runtime configured when it needs to.
GitCommands CommandDispatcher::gitCommands()
{
    return GitCommands({*m_bridge, *m_parts.git, m_snapshot, [this] { return ensureConfigured(); }, m_parts.usage});
}

ConsoleReply CommandDispatcher::manPage(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return wrapAsCard(u"man"_qs, ManUsage);
    // Looked up here before helpPage does it again, so that a miss gets wording that fits `man`.
    // Just the first word is passed on.
    if (HelpEntry::find(arguments.first(), toolHelp()))
        return helpPage(arguments.mid(0, 1));
    return wrapAsCard(u"man"_qs, u"No manual page for '"_qs + arguments.first()
                                     + u"'. Try `help commands` for the list of built-in commands."_qs);
}

ConsoleReply CommandDispatcher::helpPage(const QStringList &arguments)
{
    const QList<HelpEntry> tools = toolHelp();
    const QList<HelpEntry> entries = HelpEntry::all() + tools;
    const QString topic = arguments.value(0);
    if (topic.isEmpty())
        return ConsoleReply::card(HelpPage::html(entries));
    if (!HelpEntry::find(topic, tools))
        return wrapAsCard(u"help"_qs, u"No help page for '"_qs + topic + u"'. Type 'help' to see all commands."_qs);
    return ConsoleReply::card(HelpPage::html(entries, topic));
}

// The runtime is asked once and the answer is kept in the dispatcher, an empty list included. The
// first call may therefore be slow and belongs on the dispatcher's thread.
QList<HelpEntry> CommandDispatcher::toolHelp()
{
    if (m_cachedToolHelp)
        return *m_cachedToolHelp;
    QList<HelpEntry> entries;
    const QString reply = m_bridge->run(u"import agent\nprint(agent.tools_help())"_qs);
    // Takes the text from the first "[" to the last "]", so anything printed around the array is
    // ignored. For `ok [{"id":"Read"}]` open is 3 and close is 17, which cuts out the 15
    // characters of the array.
    const qsizetype open = reply.indexOf(u'[');
    const qsizetype close = reply.lastIndexOf(u']');
    if (open >= 0 && close > open) {
        const QJsonDocument document = QJsonDocument::fromJson(reply.mid(open, close - open + 1).toUtf8());
        for (const QJsonValue &value : document.array()) {
            const QJsonObject object = value.toObject();
            const QString id = object.value(u"id"_qs).toString();
            // The id is put in lower case, while a missing label falls back to the id as it was
            // sent.
            HelpEntry entry{id.toLower(),
                            object.value(u"label"_qs).toString(id),
                            u"Agent tools"_qs,
                            object.value(u"summary"_qs).toString(),
                            object.value(u"details"_qs).toString(),
                            {}};
            for (const QJsonValue &example : object.value(u"examples"_qs).toArray()) {
                const QJsonObject fields = example.toObject();
                entry.examples.append(
                    HelpExample{fields.value(u"cmd"_qs).toString(), fields.value(u"note"_qs).toString()});
            }
            entries.append(entry);
        }
    }
    // Tool ids come from the runtime and go into the page's markup as they stand.
    m_cachedToolHelp = HelpPage::withSafeIds(entries);
    return *m_cachedToolHelp;
}

// Reached through capabilityNote, which queues it on the dispatcher's thread, as toolHelp may have
// to ask the runtime and fills a cache without a lock.
QString CommandDispatcher::macCapabilityNote()
{
    QList<HelpEntry> entries = HelpEntry::all();
    entries.append(hostCapabilitiesEntry());
    entries += toolHelp();
    entries += SlashSpec::helpEntries();
    return HelpPage::html(entries);
}

QString CommandDispatcher::uxoCommand(const QStringList &arguments)
{
    // The key was read on the window's thread with the line's snapshot.
    const QString key = m_snapshot.settings.uxoKey;
    // No value means that the words fit none of the forms, and the usage is shown. A form without
    // a question gives an empty one, which is answered here before the runtime is configured or
    // the model is asked.
    const auto question = DecisionModel::parseDecisionQuestion(arguments);
    if (!question)
        return uxoUsage();
    if (question->question.isEmpty())
        return u"Nothing to ask."_qs;
    // A key changed or removed since the runtime was configured reaches it
    // first. The question needs no provider, so a missing one stops nothing.
    ensureConfigured();
    const QString answer = DecisionModel::askDecisionModel(*m_bridge, question->mode, question->question,
                                                           question->options, key, m_parts.usage);
    return answer.isEmpty() ? u"Uxo didn't answer."_qs : answer;
}

QString CommandDispatcher::uxoUsage()
{
    return QStringList{
        u"uxo — ask the decision model directly (no LLM, no tokens on your key)"_qs,
        QString(),
        u"  uxo is <statement>"_qs,
        u"  uxo pick a|b|c :: <question>"_qs,
        u"  uxo rate low|medium|high :: <question>"_qs,
        QString(),
        u"Examples"_qs,
        u"  uxo is Qt Widgets is this app's UI framework"_qs,
        u"  uxo pick swift|kotlin|dart :: which is native on iOS?"_qs,
        u"  uxo rate trivial|moderate|hard :: how hard is adding dark mode?"_qs,
        QString(),
        u"The same types work after `agent` — `agent noul …`, `agent choice"_qs,
        u"a|b :: …` — and go straight to Uxo, never to the model."_qs,
    }
        .join(u'\n');
}

QString CommandDispatcher::runPython(const QStringList &arguments)
{
    // Bare `python` prints the version, as there is no interactive session to open.
    if (arguments.isEmpty())
        return m_bridge->run(u"import sys; print(sys.version)"_qs);
    if (arguments.size() >= 2 && arguments.at(0) == u"-m" && arguments.at(1) == u"venv") {
        QString name = u".venv"_qs;
        // The first word that is no option names the environment: `python -m venv --clear env`
        // gives "env", and with options alone the name stays ".venv".
        for (const QString &word : arguments.mid(2)) {
            if (!word.startsWith(u'-')) {
                name = word;
                break;
            }
        }
        return EnvironmentCommands::venv({u"create"_qs, name});
    }
    return m_bridge->runScript(resolveProjectPath(arguments.first(), pathContext()), arguments.mid(1));
}

// An empty result means success. Failures must begin with "cd:", because commandCardShowsError and
// runPipeline recognise a failure by the command's name and a colon; without it `cd missing &&
// pwd` would go on to pwd.
QString CommandDispatcher::changeDirectory(const QString &target)
{
    const ConsolePathContext context = pathContext();
    const QString path = target == u"~" ? context.projectRoot : resolveProjectPath(target, context);
    if (!isInsideProjectFolder(path, context.projectRoot))
        return u"cd: "_qs + target + u": outside the project — the project folder is the top level (cd ~ to return)"_qs;
    const QFileInfo info(path);
    // For a folder the execute permission is the right to enter it, so one that exists but cannot
    // be entered is refused as well.
    if (!info.isDir() || !info.isExecutable())
        return u"cd: "_qs + target + u": No such file or directory"_qs;
    // Like a real working folder: where the path leads, links followed.
    ChildEnvironment::setWorkingFolder(resolvedPhysicalPath(path));
    return {};
}

QString CommandDispatcher::runInZsh(const QString &line)
{
    // Read once, so that the folder argument and the environment belong to the same project even
    // if the current project changes between the two uses.
    const QString root = currentProjectRootPath();
    return m_shell.run(line, root, ChildEnvironment::forProjectChild(root));
}

ConsoleReply CommandDispatcher::notAvailableCard(const QString &command)
{
    return ConsoleReply::card(notAvailablePage(command));
}

ConsoleReply CommandDispatcher::wrapAsCard(const QString &command, const QString &output)
{
    // runPipeline feeds this bare text to the next stage. It is set before the test for empty
    // output, so a silent command counts as one that printed nothing, and not as one without a
    // plain output.
    m_lastPlainOutput = output;
    if (output.isEmpty())
        return {};
    return ConsoleReply::card(commandCard(command, output));
}

// Runs the stages from left to right inside the program. A stage after a pipe filters the text of
// the stage before, a filter with a readable file works on that file, and anything else goes back
// through dispatchLine. Failure is judged from the text, and the stages' flags and effects are
// gathered for the one reply at the end.
ConsoleReply CommandDispatcher::runPipeline(const QList<ShellOperators::Stage> &stages)
{
    QStringList outputs;
    QString pending;
    bool lastFailed = false;
    bool agentRan = false;
    bool agentWorked = false;
    QList<ConsoleEffect> effects;
    for (qsizetype index = 0; index < stages.size(); ++index) {
        // Stop ends the whole line: no later stage starts.
        if (m_shell.stopRequested())
            break;
        const ShellOperators::Stage &stage = stages.at(index);
        const auto join = stage.joinToPrevious;
        // A skipped stage leaves lastFailed as it was. In `cd missing && ls || pwd` the failed cd
        // skips ls, and the same failure then lets pwd run.
        if ((join == ShellOperators::Join::And && lastFailed) || (join == ShellOperators::Join::Or && !lastFailed))
            continue;
        const bool piped = join == ShellOperators::Join::Pipe;
        const QStringList words = splitShellWords(stage.command);
        if (words.isEmpty())
            continue;
        const QString command = words.first();
        const ConsolePathContext context = pathContext();
        // The expanded arguments serve the filters alone; a stage that is dispatched passes on its
        // text as written.
        const QStringList arguments
            = ShellOperators::expandGlobs(words, context.currentDirectory, context.projectRoot).mid(1);
        const bool filter = ShellOperators::filterNames().contains(command);

        QString output;
        if (piped) {
            output = ShellOperators::applyFilter(command, arguments, pending);
        } else if (const auto fileText = filter ? filterInputFile(arguments, context) : std::nullopt) {
            output = ShellOperators::applyFilter(command, arguments.mid(0, arguments.size() - 1), *fileText);
        } else {
            const ConsoleReply result = dispatchLine(stage.command);
            agentRan = agentRan || result.agentRan;
            agentWorked = agentWorked || result.agentWorked;
            effects += result.effects;
            // What the command printed, not the card's header around it.
            output = m_lastPlainOutput ? *m_lastPlainOutput : result.plainText();
        }

        // Stands in for an exit status: output that begins with the command's name and a colon, or
        // with "error" in any case, counts as a failure for the next && or ||.
        lastFailed = output.startsWith(command + u':') || output.toLower().startsWith(u"error"_qs);
        pending = output;
        if (stage.redirect) {
            const bool append = stage.redirect->kind == ShellOperators::Redirect::Kind::Append;
            // The output goes to the target and is not shown; just the text that the write
            // returns, if there is any, joins the results.
            outputs.append(
                writeRedirectOutput(output, stage.redirect->target, append, pathContext()).value_or(QString()));
        } else if (piped || index == stages.size() - 1) {
            outputs = QStringList{output};
        } else {
            outputs.append(output);
        }
    }
    // Silent stages and redirects without a message left empty strings, which would show as blank
    // lines once joined.
    outputs.removeAll(QString());
    const QString joined = outputs.join(u'\n');
    ConsoleReply reply = joined.isEmpty() ? ConsoleReply() : ConsoleReply::card(commandCard(QString(), joined));
    // The combined reply is a new one, so what the stages reported must be copied over, or an
    // agent run inside a pipeline would go unnoticed.
    reply.agentRan = agentRan;
    reply.agentWorked = agentWorked;
    reply.effects = effects;
    return reply;
}

std::optional<QString> CommandDispatcher::filterInputFile(const QStringList &arguments,
                                                          const ConsolePathContext &context)
{
    // The file is expected last, so a last word that begins with "-" means there is none: `head
    // -5` has no file and is dispatched.
    if (arguments.isEmpty() || arguments.last().startsWith(u'-'))
        return std::nullopt;
    return MiniShell::readUtf8File(resolveProjectPath(arguments.last(), context)).text;
}
