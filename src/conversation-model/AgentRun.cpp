#include "conversation-model/AgentRun.h"

#include "conversation-model/ConversationServices.h"
#include "conversation-model/ConversationSettings.h"
#include "config/SettingsStore.h"
#include "conversation-model/ConversationStore.h"
#include "core/AssignIfChanged.h"
#include "secrets/SecretMask.h"
#include "console/ConsolePaths.h"
#include "core/AppLog.h"
#include "project/AppRouter.h"
#include "core/Graphemes.h"
#include "core/LaterPass.h"
#include "project/ProjectFiles.h"
#include "project/ProjectRoot.h"
#include "platform/BackgroundPool.h"
#include "runtime/CardPage.h"
#include "runtime/SideChannel.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <memory>

namespace {

constexpr auto NotDelivered = "⚠️ Your answer could not be written for the agent, so it was not delivered. "
                              "Try again.";
constexpr auto NoConsole = "⚠️ No console is connected to this conversation, so the line could not run.";

QString fileName(const char *relative)
{
    return QString::fromLatin1(relative);
}

// From this length on, a live text that was replaced is let go on a worker.
constexpr qsizetype LargeTextChars = 64 * 1024;

// Giving the memory of a live text of megabytes back to the system takes the
// window's thread a millisecond or more on every poll; a worker does it
// instead when this was the text's last holder.
void letGoElsewhere(QString &&text)
{
    if (text.size() < LargeTextChars || !text.isDetached())
        return;
    QThreadPool::globalInstance()->start([dropped = std::move(text)] {});
}

} // namespace

AgentRun::AgentRun(ConversationServices &services, TranscriptModel &transcript, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_transcript(transcript)
{
    m_activeEnv = ConversationSettings::activeVenvName(currentProjectRootPath());
    m_pollTimer.setInterval(PollPeriodMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { passInBackground(); });
    // A key the user removed or replaced must not stay in use until the next
    // agent request: the runtime gets the current keys at once.
    if (m_services.settings)
        connect(m_services.settings, &SettingsStore::keysChanged, this, [this] {
            if (m_dispatcher)
                m_dispatcher->refreshConfiguration(m_services.consoleSnapshot());
        });
}

AgentRun::~AgentRun() = default;

ConversationDispatcher *AgentRun::resolveDispatcher()
{
    if (!m_dispatcher && m_services.makeDispatcher) {
        m_dispatcher = m_services.makeDispatcher();
        if (m_dispatcher) {
            QPointer<AgentRun> self(this);
            m_dispatcher->setAgentRunStartedHandler([self](const AgentRunStart &start) {
                if (self)
                    self->beginAgentRun(start);
            });
        }
    }
    return m_dispatcher.get();
}

// --- published state ---------------------------------------------------------

void AgentRun::setRunning(bool running)
{
    if (assignIfChanged(m_isRunning, running))
        emit isRunningChanged();
    m_services.router->setAgentRunning(m_isRunning);
}

void AgentRun::setStreamingRun(bool streaming)
{
    if (assignIfChanged(m_isStreamingRun, streaming))
        emit isStreamingRunChanged();
}

void AgentRun::setRunStartedAt(const std::optional<QDateTime> &at)
{
    if (assignIfChanged(m_runStartedAt, at))
        emit runStartedAtChanged();
}

void AgentRun::setRunTokens(qint64 tokens)
{
    if (assignIfChanged(m_runTokens, tokens))
        emit runTokensChanged();
}

void AgentRun::setLiveText(const QString &text)
{
    QString replaced = m_liveText;
    if (assignIfChanged(m_liveText, text))
        emit liveTextChanged();
    letGoElsewhere(std::move(replaced));
}

void AgentRun::setLiveThinking(const QString &text)
{
    QString replaced = m_liveThinking;
    if (assignIfChanged(m_liveThinking, text))
        emit liveThinkingChanged();
    letGoElsewhere(std::move(replaced));
}

void AgentRun::setPipelinePhase(const std::optional<QString> &phase)
{
    m_pipelinePhase = phase;
    emit pipelinePhaseChanged();
}

void AgentRun::setImageGenVerb(const std::optional<QString> &verb)
{
    if (assignIfChanged(m_imageGenVerb, verb))
        emit imageGenVerbChanged();
}

void AgentRun::setAgentFeeling(const std::optional<AgentFeeling> &feeling)
{
    m_agentFeeling = feeling;
    emit agentFeelingChanged();
}

void AgentRun::setPendingApproval(const std::optional<ApprovalRequest> &request)
{
    if (assignIfChanged(m_pendingApproval, request))
        emit pendingApprovalChanged();
}

void AgentRun::setPendingQuestion(const std::optional<AskRequest> &request)
{
    if (assignIfChanged(m_pendingQuestion, request))
        emit pendingQuestionChanged();
}

void AgentRun::setPendingProjectForm(const std::optional<ProjectFormRequest> &request)
{
    if (assignIfChanged(m_pendingProjectForm, request))
        emit pendingProjectFormChanged();
}

void AgentRun::setTodos(const QList<TodoItem> &todos)
{
    ++m_todoLists;
    if (assignIfChanged(m_todos, todos))
        emit todosChanged();
}

void AgentRun::setSuggestions(const QList<SuggestedAction> &suggestions)
{
    if (assignIfChanged(m_suggestions, suggestions))
        emit suggestionsChanged();
}

void AgentRun::setActiveEnv(const std::optional<QString> &env)
{
    if (assignIfChanged(m_activeEnv, env))
        emit activeEnvChanged();
}

void AgentRun::setShareURL(const std::optional<QUrl> &url)
{
    if (assignIfChanged(m_shareURL, url))
        emit shareURLChanged();
}

void AgentRun::clearShareURL()
{
    setShareURL(std::nullopt);
}

// --- a turn --------------------------------------------------------------------

void AgentRun::start(const Turn &turn)
{
    ++m_turnNumber;
    setRunning(true);
    runTurn(turn);
}

QCoro::Task<> AgentRun::runTurn(Turn turn)
{
    QPointer<AgentRun> self(this);
    const quint64 number = m_turnNumber;
    const TranscriptModel::Owner owner = m_transcript.owner();
    ConversationDispatcher *dispatcher = resolveDispatcher();
    if (!dispatcher) {
        m_transcript.appendLine(QString::fromUtf8(NoConsole), TerminalLine::Style::error);
        setRunning(false);
        emit turnFinished();
        co_return;
    }
    ConsoleRequest request{turn.command, m_services.consoleSnapshot(), turn.attachedText};
    const ConsoleReply reply = co_await dispatcher->run(std::move(request));
    if (!self)
        co_return;
    if (m_services.applyConsoleEffects)
        m_services.applyConsoleEffects(reply.effects);
    // A stop request the runtime did not take away would end the next
    // request at its first step.
    if (m_stoppingTurn == number && !owner.root.isEmpty())
        ProjectFiles(owner.root).remove(fileName(SideChannel::CancelFlag));
    stopPolling();
    endLiveState();
    // The agent's last word on its list can come after the poll's last pass:
    // the next turn decides on the list as the agent left it.
    co_await reloadTodosOf(owner.root);
    if (!self)
        co_return;
    if (reply.clearScreen) {
        startNewConversation();
        setRunning(false);
        emit turnFinished();
        co_return;
    }
    // The reply shows in a later turn of the event loop: the live panel's way
    // out and the reply's new rows together would hold the window past a
    // frame. Its texts are worked out meanwhile on a worker.
    auto derive = [parts = reply.parts, speakable = m_services.speakableText,
                   speakableFromHTML = m_services.speakableTextFromHTML] {
        return replyTexts(parts, speakable, speakableFromHTML);
    };
    QFuture<ReplyTexts> deriving
        = m_services.background ? m_services.background->run(std::move(derive)) : QtConcurrent::run(std::move(derive));
    co_await qCoro(deriving).waitForFinished();
    if (!self)
        co_return;
    const ReplyTexts texts = deriving.result();
    co_await m_services.later->turn();
    if (!self)
        co_return;
    setActiveEnv(ConversationSettings::activeVenvName(currentProjectRootPath()));
    const ShownReply shown = showReply(reply, texts, turn, owner);
    // The turn ends in a turn of the event loop of its own: the reply's new
    // rows, the idle screen's return and the saving together held the window
    // past a frame.
    co_await m_services.later->turn();
    if (!self)
        co_return;
    // Saved before the conversation is idle again, encoded and written on a worker.
    if (shown.showing && m_transcript.isShowing(owner)) {
        co_await m_transcript.saveOffThread();
        if (!self)
            co_return;
    }
    endTurn(shown, reply, turn, owner);
}

AgentRun::ReplyTexts AgentRun::replyTexts(const QList<ReplyPart> &parts,
                                          const std::function<QString(const QString &)> &speakable,
                                          const std::function<QString(const QString &)> &speakableFromHTML)
{
    ReplyTexts texts;
    QStringList plainLines;
    QStringList said;
    for (const ReplyPart &part : parts) {
        QString plain;
        if (part.kind == ReplyPart::Kind::card) {
            plain = plainTextFromHTML(part.content);
            said.append(speakableFromHTML(part.content));
            plainLines.append(plain);
        } else if (part.kind == ReplyPart::Kind::text && !part.content.isEmpty()) {
            said.append(speakable(part.content));
            plainLines.append(part.content);
        }
        texts.plain.append(plain);
    }
    texts.speakableChars = said.join(QString()).size();
    texts.spoken = speakable(said.join(u' ').trimmed());
    plainLines.removeAll(QString());
    texts.plainChars = plainLines.join(u'\n').size();
    return texts;
}

AgentRun::ShownReply AgentRun::showReply(const ConsoleReply &reply, const ReplyTexts &texts, const Turn &turn,
                                         const TranscriptModel::Owner &owner)
{
    // The answer goes to the conversation the turn belongs to.
    const bool showing = m_transcript.isShowing(owner);
    QList<TerminalLine> elsewhere = owner.lines;
    const auto add = [&](const TerminalLine &line) {
        if (showing)
            m_transcript.append(line);
        else
            elsewhere.append(line);
    };

    QStringList plainParts;
    for (qsizetype i = 0; i < reply.parts.size(); ++i) {
        const ReplyPart &part = reply.parts[i];
        switch (part.kind) {
        case ReplyPart::Kind::card: {
            TerminalLine card = TerminalLine::make(texts.plain.value(i), TerminalLine::Style::plain, part.content);
            card.madeThisSession = true;
            add(card);
            break;
        }
        case ReplyPart::Kind::share:
            if (!part.content.trimmed().isEmpty() && showing)
                setShareURL(QUrl::fromLocalFile(part.content.trimmed()));
            break;
        case ReplyPart::Kind::image: {
            const QString path = part.content.trimmed();
            if (path.isEmpty())
                break;
            // A picture is shown only from inside the project; any other path
            // stays a line of text.
            const QString file = owner.root + u'/' + path;
            if (ProjectFiles::isContainedRelativePath(path) && isInsideProjectFolder(file, owner.root))
                add(TerminalLine::make(path, TerminalLine::Style::plain, std::nullopt, QUrl::fromLocalFile(file)));
            else
                add(TerminalLine::make(path, TerminalLine::Style::plain));
            break;
        }
        case ReplyPart::Kind::text:
            if (part.content.isEmpty())
                break;
            if (showing)
                m_transcript.appendLine(part.content, TerminalLine::Style::plain);
            else
                elsewhere.append(TerminalLine::make(part.content, TerminalLine::Style::plain));
            plainParts.append(part.content);
            break;
        }
    }
    const QString replyText = plainParts.join(u'\n').trimmed();
    // The chips are those of the last suggested-action run, until the next one.
    if (turn.command.startsWith(QLatin1String("__action ")))
        m_lastActions = reply.actions;
    setSuggestions(m_lastActions);
    appendVoiceTranscript(turn.userText, replyText);
    m_lastAgentReply = replyText.right(400);

    qInfo().noquote() << QStringLiteral("🗣 turn end: agentRun=%1 speakable=%2 chars")
                             .arg(reply.agentRan ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(texts.speakableChars);
    if (reply.agentRan)
        m_services.speak(texts.spoken, false);
    appLog(QStringLiteral("⏹ turn end: output=%1 chars").arg(texts.plainChars));
    return {showing, elsewhere};
}

void AgentRun::endTurn(const ShownReply &shown, const ConsoleReply &reply, const Turn &turn,
                       const TranscriptModel::Owner &owner)
{
    setRunning(false);
    // A conversation left meanwhile was saved as it was left (the one shown
    // was saved before).
    if (!shown.showing && !shown.elsewhere.isEmpty() && m_services.conversations)
        m_services.conversations->save(owner.conversationID, owner.createdAt, shown.elsewhere, owner.root);
    emit turnFinished();
    if (turn.notifyWhenDone)
        notifyTurnFinished(turn, reply);
}

void AgentRun::notifyTurnFinished(const Turn &turn, const ConsoleReply &reply)
{
    if (m_services.isApplicationActive())
        return;
    if (reply.failed || reply.error) {
        m_services.postNotification(QStringLiteral("⚠️ Agent stopped on an error"),
                                    QStringLiteral("“") + turn.label
                                        + QStringLiteral("” hit a problem — tap to check."));
        return;
    }
    QString title = QStringLiteral("✅ Agent finished");
    if (turn.command.startsWith(QLatin1String("/build")))
        title = QStringLiteral("🔨 Build finished");
    else if (turn.command.startsWith(QLatin1String("/test")))
        title = QStringLiteral("🧪 Tests finished");
    else if (turn.command.startsWith(QLatin1String("loop ")))
        title = QStringLiteral("🔁 Loop finished");
    m_services.postNotification(title, QStringLiteral("Done with “") + turn.label
                                           + QStringLiteral("”. Tap to see the result."));
}

void AgentRun::appendVoiceTranscript(const QString &userText, const QString &reply)
{
    if (!m_services.settings->voiceOnlyOutput())
        return;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // Short date and the time with seconds (the long time form without its zone).
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    QString entry = QStringLiteral("\n## ") + locale.toString(now.date(), QLocale::ShortFormat) + u' '
                    + locale.toString(now.time(), timeFormat.trimmed()) + QStringLiteral("\n\n**You:** ") + userText
                    + QStringLiteral("\n\n");
    if (!reply.isEmpty())
        entry += QStringLiteral("**")
                 + ConversationSettings::avatarStyleDisplayName(m_services.settings->avatarStyle())
                 + QStringLiteral(":** ") + reply + u'\n';
    const ProjectFiles files = ProjectFiles::current();
    const QString name = fileName(SideChannel::VoiceTranscript);
    if (files.append(name, entry.toUtf8()))
        return;
    if (!files.exists(name))
        files.write(name, QStringLiteral("# Voice session transcript\n").toUtf8() + entry.toUtf8());
}

bool AgentRun::stop()
{
    const quint64 turn = m_turnNumber;
    const bool firstStop = m_isRunning && m_stoppingTurn != turn;
    // A console command that never ends by itself (tail -f, ping) ends too.
    if (m_isRunning && m_dispatcher)
        m_dispatcher->stop();
    if (!m_isStreamingRun) {
        // A line that is no agent request has no step to stop at.
        if (firstStop && m_dispatcher) {
            m_stoppingTurn = turn;
            interruptRuntime(turn);
        }
        return false;
    }
    const bool asked = ProjectFiles::current().write(fileName(SideChannel::CancelFlag), QByteArray());
    if (!asked)
        m_transcript.appendLine(QStringLiteral("⚠️ Stop could not be sent to the agent."),
                                TerminalLine::Style::error);
    if (firstStop && m_dispatcher && !asked) {
        m_stoppingTurn = turn;
        interruptRuntime(turn);
    } else if (firstStop && m_dispatcher) {
        m_stoppingTurn = turn;
        // The runtime ends the request at its next step and answers with its
        // own reply; only one that does not is interrupted.
        QTimer::singleShot(m_cancelFlagGraceMs, this, [this, turn] {
            if (!m_isRunning || turn != m_turnNumber || !m_dispatcher)
                return;
            m_transcript.appendLine(QString::fromUtf8(NotStoppedAtStep), TerminalLine::Style::info);
            interruptRuntime(turn);
        });
    }
    return asked;
}

void AgentRun::interruptRuntime(quint64 turn)
{
    m_dispatcher->interrupt();
    QTimer::singleShot(StopGraceMs, this, [this, turn] {
        if (!m_isRunning || turn != m_turnNumber || !m_dispatcher)
            return;
        m_dispatcher->forceStop();
        m_transcript.appendLine(QString::fromUtf8(RuntimeEnded), TerminalLine::Style::info);
    });
}

// --- the live state of an agent request ----------------------------------------

void AgentRun::beginAgentRun(const AgentRunStart &start)
{
    if (!start.effects.isEmpty() && m_services.applyConsoleEffects)
        m_services.applyConsoleEffects(start.effects);
    setLiveText(QString());
    setLiveThinking(QString());
    setPipelinePhase(std::nullopt);
    setPendingApproval(std::nullopt);
    m_handledApprovalID.reset();
    m_handledShotID.reset();
    setImageGenVerb(std::nullopt);
    setPendingQuestion(std::nullopt);
    m_handledAskID.reset();
    setAgentFeeling(std::nullopt);
    setSuggestions({});
    m_saidThisRun.clear();
    m_services.resetSpontaneousSpacing();
    setStreamingRun(true);
    setRunStartedAt(m_services.now());
    m_runFreshSince = start.freshSince;
    m_runTokenBaseline = start.tokenBaseline;
    setRunTokens(0);
    m_sideChannelMemory = {};
    ++m_runGeneration;
    emit agentRunStarted();
    // The first look at the side channel waits for a turn of its own: waking
    // the worker that reads it can take the window's core for a while, and
    // the run's start has its panel to show.
    firstLookWhenSettled(FirstLookSettlingTurns);
    m_pollTimer.start();
}

// The screen puts the pictures of the run's panel and pill off to later
// turns as it hears of the run: the first look waits for them (a few turns
// at most), so that its first words do not come in with a picture's turn.
void AgentRun::firstLookWhenSettled(int turnsLeft)
{
    m_services.later->add(this, [this, turnsLeft, run = m_runGeneration] {
        if (run != m_runGeneration || !m_isStreamingRun)
            return; // the run ended meanwhile
        if (turnsLeft > 0 && !m_services.later->isEmpty())
            firstLookWhenSettled(turnsLeft - 1);
        else
            passInBackground();
    });
}

void AgentRun::stopPolling()
{
    m_pollTimer.stop();
    // A scan still under way belongs to the run that ended.
    ++m_runGeneration;
}

void AgentRun::endLiveState()
{
    setLiveText(QString());
    setLiveThinking(QString());
    setPipelinePhase(std::nullopt);
    setStreamingRun(false);
    setRunStartedAt(std::nullopt);
    setImageGenVerb(std::nullopt);
    setPendingApproval(std::nullopt);
}

void AgentRun::pass()
{
    if (!m_isStreamingRun)
        return;
    apply(SideChannelScan::read(ProjectFiles::current(), m_runFreshSince, m_services.now(),
                                std::move(m_sideChannelMemory)));
}

QCoro::Task<bool> AgentRun::passInBackground()
{
    if (!m_isStreamingRun || m_scanInFlight)
        co_return false;
    m_scanInFlight = true;
    QPointer<AgentRun> self(this);
    const quint64 run = m_runGeneration;
    // The files are read and parsed on a worker thread; the window's thread
    // only takes the result on. (The future is a named local: temporaries
    // inside a co_await expression are not safe with this compiler.)
    auto scan = [files = ProjectFiles::current(), freshSince = m_runFreshSince, now = m_services.now(),
                 memory = std::move(m_sideChannelMemory)]() mutable {
        return SideChannelScan::read(files, freshSince, now, std::move(memory));
    };
    QFuture<SideChannelScan> reading
        = m_services.background ? m_services.background->run(std::move(scan)) : QtConcurrent::run(std::move(scan));
    co_await qCoro(reading).waitForFinished();
    if (!self)
        co_return true;
    m_scanInFlight = false;
    if (reading.resultCount() == 0)
        co_return true;
    if (run == m_runGeneration && m_isStreamingRun)
        apply(reading.takeResult());
    else // a scan of a run that ended holds its texts of megabytes: a worker lets them go
        QThreadPool::globalInstance()->start([stale = std::make_shared<SideChannelScan>(reading.takeResult())] {});
    co_return true;
}

void AgentRun::apply(SideChannelScan scan)
{
    m_sideChannelMemory = std::move(scan.memory);
    applyStream(scan);
    qint64 count = 0;
    if (__builtin_sub_overflow(scan.usageTotal, m_runTokenBaseline, &count) || count < 0)
        count = 0;
    setRunTokens(count);
    if (scan.thinking)
        setLiveThinking(*scan.thinking);
    applyApproval(scan.approval);
    applyQuestion(scan.question);
    applyShotRequest(scan.shot);
    const auto &form = scan.projectForm;
    if (!m_pendingProjectForm && form.request && form.request->id != m_handledFormID && form.fresh) {
        m_handledFormID = form.request->id;
        setPendingProjectForm(form.request);
    }
    setTodos(scan.todos.value_or(QList<TodoItem>()));
    setImageGenVerb(scan.imageVerb);
}

void AgentRun::applyStream(const SideChannelScan &scan)
{
    if (!scan.stream)
        return;
    const QDateTime now = m_services.now();
    StreamMarkers::All parsed = *scan.stream;
    // A feeling line that stays in the file is renewed on every pass.
    if (parsed.feeling)
        parsed.feeling->at = now;
    if (parsed.phase)
        setPipelinePhase(parsed.phase);
    for (const QString &sentence : parsed.sentences) {
        if (m_saidThisRun.contains(sentence))
            continue;
        m_saidThisRun.insert(sentence);
        m_services.speakSpontaneous(sentence);
    }
    if (parsed.feeling)
        setAgentFeeling(parsed.feeling);
    setLiveText(parsed.text);
}

void AgentRun::applyApproval(const SideChannelScan::Found<ApprovalRequest> &found)
{
    if (m_pendingApproval || !found.request || found.request->id == m_handledApprovalID || !found.fresh)
        return;
    setPendingApproval(found.request);
    if (!m_services.isApplicationActive())
        m_services.postNotification(QStringLiteral("⏸ Approval needed"), approvalLabel(*found.request));
}

void AgentRun::applyQuestion(const SideChannelScan::Found<AskRequest> &found)
{
    if (m_pendingQuestion || !found.request || found.request->id == m_handledAskID || !found.fresh)
        return;
    const AskRequest &request = *found.request;
    setPendingQuestion(request);
    // Concatenated, not arg()-chained: the question may itself hold "%2".
    appLog(QStringLiteral("❓ question card shown: ") + graphemeLeft(request.question, 90) + QStringLiteral(" options=")
           + QString::number(request.options.size()) + QStringLiteral(" items=")
           + QString::number(request.items.size()));
    if (!m_services.isApplicationActive())
        m_services.postNotification(QStringLiteral("❓ The agent has a question"), request.question);
}

void AgentRun::applyShotRequest(const SideChannelScan::Found<ShotRequest> &found)
{
    if (m_renderInProgress || !found.request || found.request->id == m_handledShotID || !found.fresh)
        return;
    const ShotRequest &request = *found.request;
    const ProjectFiles files = ProjectFiles::current();
    m_handledShotID = request.id;
    files.remove(fileName(SideChannel::ShotRequestFile));

    const QString root = files.root();
    QPointer<AgentRun> guard(this);
    // The id names a file and the page must lie inside the project.
    if (!ProjectFiles::isSafeFileName(request.id + QStringLiteral(".png"))) {
        writeShotResult(PageRenderOutcome{QStringLiteral("invalid request id"), {}, {}}, request, root, guard);
        return;
    }
    if (!ProjectFiles::isContainedRelativePath(request.html)) {
        writeShotResult(PageRenderOutcome{QStringLiteral("page outside the project"), {}, {}}, request, root, guard);
        return;
    }
    files.makeFolder(fileName(SideChannel::Screenshots));
    const PageRenderJob job{QUrl::fromLocalFile(files.absolutePath(request.html)), QUrl::fromLocalFile(root),
                            request.js, request.width, request.height};
    m_renderInProgress = true;
    m_services.renderPage(
        job, [request, root, guard](PageRenderOutcome outcome) { writeShotResult(outcome, request, root, guard); });
}

void AgentRun::writeShotResult(const PageRenderOutcome &outcome, const ShotRequest &request, const QString &root,
                               QPointer<AgentRun> run)
{
    const ProjectFiles files(root);
    QJsonObject result{{QStringLiteral("id"), request.id}};
    if (outcome.error) {
        result.insert(QStringLiteral("error"), *outcome.error);
    } else if (request.js) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(outcome.data);
        result.insert(QStringLiteral("js_result"), decoder.hasError() ? QString() : text);
    } else {
        const QString png = fileName(SideChannel::Screenshots) + u'/' + request.id + QStringLiteral(".png");
        if (files.write(png, outcome.data)) {
            result.insert(QStringLiteral("png_path"), files.absolutePath(png));
            if (!outcome.pageErrors.isEmpty())
                result.insert(QStringLiteral("errors"), QJsonArray::fromStringList(outcome.pageErrors));
        } else {
            // Never name a picture that is not there.
            result.insert(QStringLiteral("error"), QStringLiteral("snapshot could not be saved"));
        }
    }
    files.write(fileName(SideChannel::ShotResult), SideChannel::compact(result));
    if (run)
        run->m_renderInProgress = false;
}

// --- answers to the agent --------------------------------------------------------

QString AgentRun::approvalLabel(const ApprovalRequest &request)
{
    const QString &name = request.name;
    if (name == QLatin1String("write_file"))
        return QStringLiteral("Write ") + request.path.value_or(QStringLiteral("a file"));
    if (name == QLatin1String("str_replace"))
        return QStringLiteral("Edit ") + request.path.value_or(QStringLiteral("a file"));
    if (name == QLatin1String("delete_file"))
        return QStringLiteral("⚠️ Delete ") + request.path.value_or(QStringLiteral("a file or folder"));
    if (name == QLatin1String("remember"))
        return QStringLiteral("Save to memory: ") + request.note.value_or(QString());
    if (name == QLatin1String("run"))
        return QStringLiteral("Run on laptop:  ") + request.cmd.value_or(QString());
    return request.path ? name + u' ' + *request.path : name;
}

bool AgentRun::answerApproval(bool allow)
{
    if (!m_pendingApproval)
        return false;
    const QString id = m_pendingApproval->id;
    const QJsonObject answer{{QStringLiteral("id"), id},
                             {QStringLiteral("decision"), allow ? QStringLiteral("allow") : QStringLiteral("deny")}};
    if (!ProjectFiles::current().write(fileName(SideChannel::PermResponse), SideChannel::compact(answer))) {
        m_transcript.appendLine(QString::fromUtf8(NotDelivered), TerminalLine::Style::error);
        return false;
    }
    m_handledApprovalID = id;
    setPendingApproval(std::nullopt);
    return true;
}

bool AgentRun::answerQuestion(const QString &text)
{
    if (!m_pendingQuestion)
        return false;
    const QString answer = text.trimmed();
    if (answer.isEmpty())
        return false;
    const AskRequest request = *m_pendingQuestion;
    const QJsonObject file{{QStringLiteral("id"), request.id}, {QStringLiteral("answer"), answer}};
    if (!ProjectFiles::current().write(fileName(SideChannel::AskResponse), SideChannel::compact(file))) {
        m_transcript.appendLine(QString::fromUtf8(NotDelivered), TerminalLine::Style::error);
        return false;
    }
    m_handledAskID = request.id;
    // The agent gets the answer as typed; the transcript keeps it masked.
    m_transcript.appendLine(QStringLiteral("❓ ") + request.question + QStringLiteral("\n→ ")
                                + SecretMask::maskConsoleLine(answer),
                            TerminalLine::Style::info);
    setPendingQuestion(std::nullopt);
    return true;
}

bool AgentRun::answerQuestionItems(const QStringList &answers)
{
    if (!m_pendingQuestion || m_pendingQuestion->items.isEmpty())
        return false;
    const AskRequest request = *m_pendingQuestion;
    const QJsonObject file{{QStringLiteral("id"), request.id},
                           {QStringLiteral("answers"), QJsonArray::fromStringList(answers)}};
    if (!ProjectFiles::current().write(fileName(SideChannel::AskResponse), SideChannel::compact(file))) {
        m_transcript.appendLine(QString::fromUtf8(NotDelivered), TerminalLine::Style::error);
        return false;
    }
    m_handledAskID = request.id;
    QStringList entries;
    const qsizetype count = std::min(request.items.size(), answers.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString answer
            = answers[i].isEmpty() ? QStringLiteral("(skipped)") : SecretMask::maskConsoleLine(answers[i]);
        entries.append(QStringLiteral("❓ ") + request.items[i].question + QStringLiteral("\n→ ") + answer);
    }
    m_transcript.appendLine(entries.join(u'\n'), TerminalLine::Style::info);
    setPendingQuestion(std::nullopt);
    return true;
}

void AgentRun::closeProjectForm()
{
    setPendingProjectForm(std::nullopt);
}

// --- to-dos ------------------------------------------------------------------------

namespace {

QList<TodoItem> todosIn(const ProjectFiles &files)
{
    const auto json = SideChannel::readJson(files, fileName(SideChannel::Todos));
    const auto list = json ? SideChannel::todos(*json) : std::nullopt;
    return list.value_or(QList<TodoItem>());
}

} // namespace

void AgentRun::reloadTodos()
{
    const ProjectFiles files = ProjectFiles::current();
    const auto stamp = files.stamp(fileName(SideChannel::Todos));
    if (!stamp || stamp->size <= InlineTodoReadBytes)
        setTodos(todosIn(files));
    else
        reloadTodosInBackground();
}

QCoro::Task<> AgentRun::reloadTodosInBackground()
{
    QPointer<AgentRun> self(this);
    const quint64 listsBefore = m_todoLists;
    auto read = [files = ProjectFiles::current()] { return todosIn(files); };
    QFuture<QList<TodoItem>> reading
        = m_services.background ? m_services.background->run(std::move(read)) : QtConcurrent::run(std::move(read));
    co_await qCoro(reading).waitForFinished();
    if (self && reading.resultCount() > 0 && m_todoLists == listsBefore)
        setTodos(reading.result());
}

QCoro::Task<> AgentRun::reloadTodosOf(QString root)
{
    if (root.isEmpty() || root != currentProjectRootPath())
        co_return;
    QPointer<AgentRun> self(this);
    auto read = [files = ProjectFiles(root)] {
        const auto json = SideChannel::readJson(files, fileName(SideChannel::Todos));
        const auto list = json ? SideChannel::todos(*json) : std::nullopt;
        return list.value_or(QList<TodoItem>());
    };
    QFuture<QList<TodoItem>> reading
        = m_services.background ? m_services.background->run(std::move(read)) : QtConcurrent::run(std::move(read));
    co_await qCoro(reading).waitForFinished();
    if (self && reading.resultCount() > 0 && root == currentProjectRootPath())
        setTodos(reading.takeResult());
}

void AgentRun::clearTodos()
{
    setTodos({});
    ProjectFiles::current().remove(fileName(SideChannel::Todos));
}

void AgentRun::clearCompletedTodos()
{
    if (m_todos.isEmpty())
        return;
    for (const TodoItem &item : std::as_const(m_todos)) {
        if (item.status != TodoItem::Status::completed)
            return;
    }
    setTodos({});
    ProjectFiles::current().write(fileName(SideChannel::Todos), QByteArrayLiteral("[]"));
}

void AgentRun::startNewConversation()
{
    m_transcript.newConversation();
    clearTodos();
    m_services.resetOnDeviceConversation();
}

std::optional<QString> AgentRun::openProject()
{
    const QString root = currentProjectRootPath();
    const std::optional<QString> activated = ConversationSettings::activateDefaultVenv(root);
    setActiveEnv(ConversationSettings::activeVenvName(root));
    setTodos({});
    setLiveText(QString());
    return activated;
}

AgentFeeling::Mood AgentRun::avatarMood() const
{
    if (m_pendingQuestion || m_pendingApproval || m_pendingProjectForm)
        return AgentFeeling::Mood::asking;
    if (m_agentFeeling && m_agentFeeling->at.msecsTo(m_services.now()) < 20000)
        return m_agentFeeling->mood;
    return m_isRunning ? AgentFeeling::Mood::thinking : AgentFeeling::Mood::waiting;
}
