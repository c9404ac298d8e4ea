#include "conversation-model/LiveRun.h"

#include "conversation-model/ConversationServices.h"
#include "conversation-model/TranscriptModel.h"
#include "core/AppLog.h"
#include "core/AssignIfChanged.h"
#include "core/Graphemes.h"
#include "core/LaterPass.h"
#include "platform/BackgroundPool.h"
#include "project/ProjectFiles.h"
#include "project/ProjectRoot.h"
#include "runtime/SideChannel.h"
#include "secrets/SecretMask.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <memory>

namespace {

constexpr auto NotDelivered = "⚠️ Your answer could not be written for the agent, so it was not delivered. "
                              "Try again.";

QString sideChannelFile(const char *relative)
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

LiveRun::LiveRun(ConversationServices &services, TranscriptModel &transcript, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_transcript(transcript)
{
    m_pollTimer.setInterval(PollPeriodMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { passInBackground(); });
}

LiveRun::~LiveRun() = default;

// --- published state ---------------------------------------------------------

void LiveRun::setStreamingRun(bool streaming)
{
    if (assignIfChanged(m_isStreamingRun, streaming))
        emit isStreamingRunChanged();
}

void LiveRun::setRunStartedAt(const std::optional<QDateTime> &at)
{
    if (assignIfChanged(m_runStartedAt, at))
        emit runStartedAtChanged();
}

void LiveRun::setRunTokens(qint64 tokens)
{
    if (assignIfChanged(m_runTokens, tokens))
        emit runTokensChanged();
}

void LiveRun::setLiveText(const QString &text)
{
    QString replaced = m_liveText;
    if (assignIfChanged(m_liveText, text))
        emit liveTextChanged();
    letGoElsewhere(std::move(replaced));
}

void LiveRun::setLiveThinking(const QString &text)
{
    QString replaced = m_liveThinking;
    if (assignIfChanged(m_liveThinking, text))
        emit liveThinkingChanged();
    letGoElsewhere(std::move(replaced));
}

void LiveRun::setPipelinePhase(const std::optional<QString> &phase)
{
    m_pipelinePhase = phase;
    emit pipelinePhaseChanged();
}

void LiveRun::setImageGenVerb(const std::optional<QString> &verb)
{
    if (assignIfChanged(m_imageGenVerb, verb))
        emit imageGenVerbChanged();
}

void LiveRun::setAgentFeeling(const std::optional<AgentFeeling> &feeling)
{
    m_agentFeeling = feeling;
    emit agentFeelingChanged();
}

void LiveRun::setPendingApproval(const std::optional<ApprovalRequest> &request)
{
    if (assignIfChanged(m_pendingApproval, request))
        emit pendingApprovalChanged();
}

void LiveRun::setPendingQuestion(const std::optional<AskRequest> &request)
{
    if (assignIfChanged(m_pendingQuestion, request))
        emit pendingQuestionChanged();
}

void LiveRun::setPendingProjectForm(const std::optional<ProjectFormRequest> &request)
{
    if (assignIfChanged(m_pendingProjectForm, request))
        emit pendingProjectFormChanged();
}

void LiveRun::setTodos(const QList<TodoItem> &todos)
{
    ++m_todoLists;
    if (assignIfChanged(m_todos, todos))
        emit todosChanged();
}

// --- the live state of an agent request ----------------------------------------

void LiveRun::beginAgentRun(const AgentRunStart &start)
{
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
void LiveRun::firstLookWhenSettled(int turnsLeft)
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

void LiveRun::endAgentRun()
{
    m_pollTimer.stop();
    // A scan still under way belongs to the run that ended.
    ++m_runGeneration;
    setLiveText(QString());
    setLiveThinking(QString());
    setPipelinePhase(std::nullopt);
    setStreamingRun(false);
    setRunStartedAt(std::nullopt);
    setImageGenVerb(std::nullopt);
    setPendingApproval(std::nullopt);
}

void LiveRun::pass()
{
    if (!m_isStreamingRun)
        return;
    apply(SideChannelScan::read(ProjectFiles::current(), m_runFreshSince, m_services.now(),
                                std::move(m_sideChannelMemory)));
}

QCoro::Task<bool> LiveRun::passInBackground()
{
    if (!m_isStreamingRun || m_scanInFlight)
        co_return false;
    m_scanInFlight = true;
    QPointer<LiveRun> self(this);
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

void LiveRun::apply(SideChannelScan scan)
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

void LiveRun::applyStream(const SideChannelScan &scan)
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

void LiveRun::applyApproval(const SideChannelScan::Found<ApprovalRequest> &found)
{
    if (m_pendingApproval || !found.request || found.request->id == m_handledApprovalID || !found.fresh)
        return;
    setPendingApproval(found.request);
    if (!m_services.isApplicationActive())
        m_services.postNotification(QStringLiteral("⏸ Approval needed"), approvalLabel(*found.request));
}

void LiveRun::applyQuestion(const SideChannelScan::Found<AskRequest> &found)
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

void LiveRun::applyShotRequest(const SideChannelScan::Found<ShotRequest> &found)
{
    if (m_renderInProgress || !found.request || found.request->id == m_handledShotID || !found.fresh)
        return;
    const ShotRequest &request = *found.request;
    const ProjectFiles files = ProjectFiles::current();
    m_handledShotID = request.id;
    files.remove(sideChannelFile(SideChannel::ShotRequestFile));

    const QString root = files.root();
    QPointer<LiveRun> guard(this);
    // The id names a file and the page must lie inside the project.
    if (!ProjectFiles::isSafeFileName(request.id + QStringLiteral(".png"))) {
        writeShotResult(PageRenderOutcome{QStringLiteral("invalid request id"), {}, {}}, request, root, guard);
        return;
    }
    if (!ProjectFiles::isContainedRelativePath(request.html)) {
        writeShotResult(PageRenderOutcome{QStringLiteral("page outside the project"), {}, {}}, request, root, guard);
        return;
    }
    files.makeFolder(sideChannelFile(SideChannel::Screenshots));
    const PageRenderJob job{QUrl::fromLocalFile(files.absolutePath(request.html)), QUrl::fromLocalFile(root),
                            request.js, request.width, request.height};
    m_renderInProgress = true;
    m_services.renderPage(
        job, [request, root, guard](PageRenderOutcome outcome) { writeShotResult(outcome, request, root, guard); });
}

void LiveRun::writeShotResult(const PageRenderOutcome &outcome, const ShotRequest &request, const QString &root,
                               QPointer<LiveRun> run)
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
        const QString png = sideChannelFile(SideChannel::Screenshots) + u'/' + request.id + QStringLiteral(".png");
        if (files.write(png, outcome.data)) {
            result.insert(QStringLiteral("png_path"), files.absolutePath(png));
            if (!outcome.pageErrors.isEmpty())
                result.insert(QStringLiteral("errors"), QJsonArray::fromStringList(outcome.pageErrors));
        } else {
            // Never name a picture that is not there.
            result.insert(QStringLiteral("error"), QStringLiteral("snapshot could not be saved"));
        }
    }
    files.write(sideChannelFile(SideChannel::ShotResult), SideChannel::compact(result));
    if (run)
        run->m_renderInProgress = false;
}

// --- answers to the agent --------------------------------------------------------

QString LiveRun::approvalLabel(const ApprovalRequest &request)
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

bool LiveRun::answerApproval(bool allow)
{
    if (!m_pendingApproval)
        return false;
    const QString id = m_pendingApproval->id;
    const QJsonObject answer{{QStringLiteral("id"), id},
                             {QStringLiteral("decision"), allow ? QStringLiteral("allow") : QStringLiteral("deny")}};
    if (!ProjectFiles::current().write(sideChannelFile(SideChannel::PermResponse), SideChannel::compact(answer))) {
        m_transcript.appendLine(QString::fromUtf8(NotDelivered), TerminalLine::Style::error);
        return false;
    }
    m_handledApprovalID = id;
    setPendingApproval(std::nullopt);
    return true;
}

bool LiveRun::answerQuestion(const QString &text)
{
    if (!m_pendingQuestion)
        return false;
    const QString answer = text.trimmed();
    if (answer.isEmpty())
        return false;
    const AskRequest request = *m_pendingQuestion;
    const QJsonObject file{{QStringLiteral("id"), request.id}, {QStringLiteral("answer"), answer}};
    if (!ProjectFiles::current().write(sideChannelFile(SideChannel::AskResponse), SideChannel::compact(file))) {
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

bool LiveRun::answerQuestionItems(const QStringList &answers)
{
    if (!m_pendingQuestion || m_pendingQuestion->items.isEmpty())
        return false;
    const AskRequest request = *m_pendingQuestion;
    const QJsonObject file{{QStringLiteral("id"), request.id},
                           {QStringLiteral("answers"), QJsonArray::fromStringList(answers)}};
    if (!ProjectFiles::current().write(sideChannelFile(SideChannel::AskResponse), SideChannel::compact(file))) {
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

void LiveRun::closeProjectForm()
{
    setPendingProjectForm(std::nullopt);
}

// --- to-dos ------------------------------------------------------------------------

namespace {

QList<TodoItem> todosIn(const ProjectFiles &files)
{
    const auto json = SideChannel::readJson(files, sideChannelFile(SideChannel::Todos));
    const auto list = json ? SideChannel::todos(*json) : std::nullopt;
    return list.value_or(QList<TodoItem>());
}

} // namespace

void LiveRun::reloadTodos()
{
    const ProjectFiles files = ProjectFiles::current();
    const auto stamp = files.stamp(sideChannelFile(SideChannel::Todos));
    if (!stamp || stamp->size <= InlineTodoReadBytes)
        setTodos(todosIn(files));
    else
        reloadTodosInBackground();
}

QCoro::Task<> LiveRun::reloadTodosInBackground()
{
    QPointer<LiveRun> self(this);
    const quint64 listsBefore = m_todoLists;
    auto read = [files = ProjectFiles::current()] { return todosIn(files); };
    QFuture<QList<TodoItem>> reading
        = m_services.background ? m_services.background->run(std::move(read)) : QtConcurrent::run(std::move(read));
    co_await qCoro(reading).waitForFinished();
    if (self && reading.resultCount() > 0 && m_todoLists == listsBefore)
        setTodos(reading.result());
}

QCoro::Task<> LiveRun::reloadTodosOf(QString root)
{
    if (root.isEmpty() || root != currentProjectRootPath())
        co_return;
    QPointer<LiveRun> self(this);
    auto read = [files = ProjectFiles(root)] {
        const auto json = SideChannel::readJson(files, sideChannelFile(SideChannel::Todos));
        const auto list = json ? SideChannel::todos(*json) : std::nullopt;
        return list.value_or(QList<TodoItem>());
    };
    QFuture<QList<TodoItem>> reading
        = m_services.background ? m_services.background->run(std::move(read)) : QtConcurrent::run(std::move(read));
    co_await qCoro(reading).waitForFinished();
    if (self && reading.resultCount() > 0 && root == currentProjectRootPath())
        setTodos(reading.takeResult());
}

void LiveRun::clearTodos()
{
    setTodos({});
    ProjectFiles::current().remove(sideChannelFile(SideChannel::Todos));
}

void LiveRun::clearCompletedTodos()
{
    if (m_todos.isEmpty())
        return;
    for (const TodoItem &item : std::as_const(m_todos)) {
        if (item.status != TodoItem::Status::completed)
            return;
    }
    setTodos({});
    ProjectFiles::current().write(sideChannelFile(SideChannel::Todos), QByteArrayLiteral("[]"));
}

void LiveRun::openProject()
{
    setTodos({});
    setLiveText(QString());
}

AgentFeeling::Mood LiveRun::avatarMood(bool lineRunning) const
{
    if (m_pendingQuestion || m_pendingApproval || m_pendingProjectForm)
        return AgentFeeling::Mood::asking;
    if (m_agentFeeling && m_agentFeeling->at.msecsTo(m_services.now()) < 20000)
        return m_agentFeeling->mood;
    return lineRunning ? AgentFeeling::Mood::thinking : AgentFeeling::Mood::waiting;
}
