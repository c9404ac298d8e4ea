#include "conversation-model/TerminalViewModel.h"

#include "conversation-model/AttachmentContent.h"
#include "conversation-model/ConversationSettings.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/ProjectFiles.h"
#include "conversation-model/SecretMask.h"
#include "conversation-model/SideChannel.h"
#include "conversation-model/TurnRunner.h"
#include "console/ConsoleLineClassification.h"
#include "core/AppLog.h"
#include "core/AppRouter.h"
#include "core/SettingsStore.h"
#include "core/ProjectRoot.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace {

constexpr auto NotDelivered = "⚠️ Your answer could not be written for the agent, so it was not delivered. "
                              "Try again.";

template<typename T>
bool assignIfChanged(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// Spaces and tabs at both ends; line breaks stay.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// White space and line breaks at both ends.
QString trimmedOfBlanksAndLineBreaks(const QString &text)
{
    return text.trimmed();
}

} // namespace

TerminalViewModel::TerminalViewModel(QObject *parent)
    : TerminalViewModel(ConversationDispatcher::defaultFactory(), ConversationServices::shared(), parent)
{
}

TerminalViewModel::TerminalViewModel(ConversationDispatcher::Factory factory, ConversationServices services,
                                     QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_dispatcherFactory(std::move(factory))
{
    initialise();
}

TerminalViewModel::~TerminalViewModel() = default;

void TerminalViewModel::initialise()
{
    m_activeEnv = ConversationSettings::activeVenvName(currentProjectRootPath());
    m_conversationID = QUuid::createUuid();
    m_conversationCreatedAt = now();
    // The interpreter is made on the next turn of the event loop; the first
    // turn that needs it earlier makes it then (resolveDispatcher).
    QTimer::singleShot(0, this, [this] { resolveDispatcher(); });
    qInfo().noquote() << QStringLiteral("🟢 TerminalViewModel init started");
    connect(&ProjectRoot::shared(), &ProjectRoot::vantleProjectChanged, this,
            [this](const QUrl &root) { onProjectChanged(root); });
    qInfo().noquote() << QStringLiteral("🟢 TerminalViewModel init completed - lines count: %1").arg(m_lines.size());
}

QDateTime TerminalViewModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void TerminalViewModel::setClockForTesting(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

ConversationDispatcher *TerminalViewModel::resolveDispatcher()
{
    if (!m_dispatcher)
        m_dispatcher = m_dispatcherFactory ? m_dispatcherFactory() : ConversationDispatcher::defaultFactory()();
    return m_dispatcher.get();
}

// --- published state -------------------------------------------------------

void TerminalViewModel::setInputText(const QString &text)
{
    if (assignIfChanged(m_inputText, text))
        emit inputTextChanged();
}

void TerminalViewModel::setAttachments(const QList<PromptAttachment> &attachments)
{
    if (assignIfChanged(m_attachments, attachments))
        emit attachmentsChanged();
}

void TerminalViewModel::setImageAttachments(const QList<ImageAttachment> &images)
{
    if (assignIfChanged(m_imageAttachments, images))
        emit imageAttachmentsChanged();
}

void TerminalViewModel::setShareURL(const std::optional<QUrl> &url)
{
    if (assignIfChanged(m_shareURL, url))
        emit shareURLChanged();
}

void TerminalViewModel::setPendingProjectForm(const std::optional<ProjectFormRequest> &request)
{
    if (assignIfChanged(m_pendingProjectForm, request))
        emit pendingProjectFormChanged();
}

void TerminalViewModel::setLines(const QList<TerminalLine> &lines)
{
    m_lines = lines;
    emit linesChanged();
}

void TerminalViewModel::appendTerminalLine(const TerminalLine &line)
{
    m_lines.append(line);
    emit linesChanged();
}

void TerminalViewModel::setQueuedMessages(const QStringList &messages)
{
    if (assignIfChanged(m_queuedMessages, messages))
        emit queuedMessagesChanged();
}

void TerminalViewModel::setActiveEnv(const std::optional<QString> &env)
{
    if (assignIfChanged(m_activeEnv, env))
        emit activeEnvChanged();
}

void TerminalViewModel::setSuggestions(const QList<SuggestedAction> &suggestions)
{
    if (assignIfChanged(m_suggestions, suggestions))
        emit suggestionsChanged();
}

void TerminalViewModel::setStreamingRun(bool streaming)
{
    if (assignIfChanged(m_isStreamingRun, streaming))
        emit isStreamingRunChanged();
}

void TerminalViewModel::setRunStartedAt(const std::optional<QDateTime> &at)
{
    if (assignIfChanged(m_runStartedAt, at))
        emit runStartedAtChanged();
}

void TerminalViewModel::setRunTokens(qint64 tokens)
{
    if (assignIfChanged(m_runTokens, tokens))
        emit runTokensChanged();
}

void TerminalViewModel::setLiveText(const QString &text)
{
    if (assignIfChanged(m_liveText, text))
        emit liveTextChanged();
}

void TerminalViewModel::setLiveThinking(const QString &text)
{
    if (assignIfChanged(m_liveThinking, text))
        emit liveThinkingChanged();
}

void TerminalViewModel::setPipelinePhase(const std::optional<QString> &phase)
{
    m_pipelinePhase = phase;
    emit pipelinePhaseChanged();
}

void TerminalViewModel::setImageGenVerb(const std::optional<QString> &verb)
{
    if (assignIfChanged(m_imageGenVerb, verb))
        emit imageGenVerbChanged();
}

void TerminalViewModel::setAgentFeeling(const std::optional<AgentFeeling> &feeling)
{
    m_agentFeeling = feeling;
    emit agentFeelingChanged();
}

void TerminalViewModel::setPendingApproval(const std::optional<ApprovalRequest> &request)
{
    if (assignIfChanged(m_pendingApproval, request))
        emit pendingApprovalChanged();
}

void TerminalViewModel::setPendingQuestion(const std::optional<AskRequest> &request)
{
    if (assignIfChanged(m_pendingQuestion, request))
        emit pendingQuestionChanged();
}

void TerminalViewModel::setTodos(const QList<TodoItem> &todos)
{
    if (assignIfChanged(m_todos, todos))
        emit todosChanged();
}

void TerminalViewModel::setGhostText(const QString &text)
{
    if (assignIfChanged(m_ghostText, text))
        emit ghostTextChanged();
}

// --- lines and the running flag ---------------------------------------------

void TerminalViewModel::appendLine(const QString &text, TerminalLine::Style style)
{
    appendTerminalLine(TerminalLine::make(text, style));
    const bool spoken = style == TerminalLine::Style::info || style == TerminalLine::Style::error;
    if (spoken && ConversationSettings::voiceOnlyOutput())
        m_services.speak(m_services.speakableText(text), true);
}

void TerminalViewModel::setRunning(bool running)
{
    if (assignIfChanged(m_isRunning, running))
        emit isRunningChanged();
    AppRouter::shared().setAgentRunning(m_isRunning);
}

bool TerminalViewModel::canSend() const
{
    if (m_isRunning)
        return false;
    bool hasText = false;
    for (QChar c : m_inputText) {
        if (c != u' ' && c != u'\t') {
            hasText = true;
            break;
        }
    }
    return hasText || !m_attachments.isEmpty() || !m_imageAttachments.isEmpty();
}

// --- answers to the agent ---------------------------------------------------

QString TerminalViewModel::approvalLabel(const ApprovalRequest &request)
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

bool TerminalViewModel::answerApproval(bool allow)
{
    if (!m_pendingApproval)
        return false;
    const QString id = m_pendingApproval->id;
    const QJsonObject answer{{QStringLiteral("id"), id},
                             {QStringLiteral("decision"), allow ? QStringLiteral("allow") : QStringLiteral("deny")}};
    if (!ProjectFiles::current().write(QString::fromLatin1(SideChannel::PermResponse), SideChannel::compact(answer))) {
        appendLine(QString::fromUtf8(NotDelivered), TerminalLine::Style::error);
        return false;
    }
    m_handledApprovalID = id;
    setPendingApproval(std::nullopt);
    return true;
}

bool TerminalViewModel::answerQuestion(const QString &text)
{
    if (!m_pendingQuestion)
        return false;
    const QString answer = trimmedOfBlanksAndLineBreaks(text);
    if (answer.isEmpty())
        return false;
    const AskRequest request = *m_pendingQuestion;
    const QJsonObject file{{QStringLiteral("id"), request.id}, {QStringLiteral("answer"), answer}};
    if (!ProjectFiles::current().write(QString::fromLatin1(SideChannel::AskResponse), SideChannel::compact(file))) {
        appendLine(QString::fromUtf8(NotDelivered), TerminalLine::Style::error);
        return false;
    }
    m_handledAskID = request.id;
    appendLine(QStringLiteral("❓ ") + request.question + QStringLiteral("\n→ ") + answer, TerminalLine::Style::info);
    setPendingQuestion(std::nullopt);
    return true;
}

bool TerminalViewModel::answerQuestionItems(const QStringList &answers)
{
    if (!m_pendingQuestion || m_pendingQuestion->items.isEmpty())
        return false;
    const AskRequest request = *m_pendingQuestion;
    const QJsonObject file{{QStringLiteral("id"), request.id},
                           {QStringLiteral("answers"), QJsonArray::fromStringList(answers)}};
    if (!ProjectFiles::current().write(QString::fromLatin1(SideChannel::AskResponse), SideChannel::compact(file))) {
        appendLine(QString::fromUtf8(NotDelivered), TerminalLine::Style::error);
        return false;
    }
    m_handledAskID = request.id;
    QStringList entries;
    const qsizetype count = std::min(request.items.size(), answers.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString answer = answers[i].isEmpty() ? QStringLiteral("(skipped)") : answers[i];
        entries.append(QStringLiteral("❓ ") + request.items[i].question + QStringLiteral("\n→ ") + answer);
    }
    appendLine(entries.join(u'\n'), TerminalLine::Style::info);
    setPendingQuestion(std::nullopt);
    return true;
}

void TerminalViewModel::queueInboxMessage(const QString &text)
{
    // Spaces and tabs only: a note keeps its line breaks.
    const QString &note = text;
    qsizetype start = 0;
    qsizetype end = note.size();
    while (start < end && (note[start] == u' ' || note[start] == u'\t'))
        ++start;
    while (end > start && (note[end - 1] == u' ' || note[end - 1] == u'\t'))
        --end;
    const QString trimmed = note.mid(start, end - start);
    if (trimmed.isEmpty())
        return;

    const ProjectFiles files = ProjectFiles::current();
    QStringList queue = SideChannel::inboxMessages(
        SideChannel::readJson(files, QString::fromLatin1(SideChannel::Inbox)).value_or(QJsonValue()));
    if (queue.size() >= SideChannel::MaxInboxMessages) {
        appendLine(QString::fromUtf8(TooManyQueued), TerminalLine::Style::plain);
        return;
    }
    queue.append(trimmed);
    const QJsonObject inbox{{QStringLiteral("messages"), QJsonArray::fromStringList(queue)}};
    if (!files.write(QString::fromLatin1(SideChannel::Inbox), SideChannel::compact(inbox))) {
        appendLine(QStringLiteral("⚠️ The note could not be queued for the agent."), TerminalLine::Style::error);
        return;
    }
    setQueuedMessages(queue);
    appendLine(QString::fromUtf8(Queued), TerminalLine::Style::plain);
}

void TerminalViewModel::clearInbox()
{
    setQueuedMessages({});
    ProjectFiles::current().remove(QString::fromLatin1(SideChannel::Inbox));
}

bool TerminalViewModel::stop()
{
    // A console command that never ends by itself (tail -f, ping) ends too.
    if (m_isRunning && m_dispatcher)
        m_dispatcher->stop();
    if (!m_isStreamingRun)
        return false;
    if (!ProjectFiles::current().write(QString::fromLatin1(SideChannel::CancelFlag), QByteArray())) {
        appendLine(QStringLiteral("⚠️ Stop could not be sent to the agent."), TerminalLine::Style::error);
        return false;
    }
    return true;
}

// --- to-dos ------------------------------------------------------------------

void TerminalViewModel::reloadTodos()
{
    const auto json = SideChannel::readJson(ProjectFiles::current(), QString::fromLatin1(SideChannel::Todos));
    const auto list = json ? SideChannel::todos(*json) : std::nullopt;
    setTodos(list.value_or(QList<TodoItem>()));
}

void TerminalViewModel::clearTodos()
{
    setTodos({});
    ProjectFiles::current().remove(QString::fromLatin1(SideChannel::Todos));
}

void TerminalViewModel::clearCompletedTodos()
{
    if (m_todos.isEmpty())
        return;
    for (const TodoItem &item : std::as_const(m_todos)) {
        if (item.status != TodoItem::Status::completed)
            return;
    }
    setTodos({});
    ProjectFiles::current().write(QString::fromLatin1(SideChannel::Todos), QByteArrayLiteral("[]"));
}

// --- conversations -----------------------------------------------------------

void TerminalViewModel::saveConversation()
{
    if (!m_lines.isEmpty())
        ConversationStore::shared().save(m_conversationID, m_conversationCreatedAt, m_lines);
}

void TerminalViewModel::startNewIdentity()
{
    m_conversationID = QUuid::createUuid();
    m_conversationCreatedAt = now();
}

void TerminalViewModel::newConversation()
{
    saveConversation();
    setLines({});
    startNewIdentity();
    clearTodos();
    m_services.resetOnDeviceConversation();
}

void TerminalViewModel::continueConversation(const SavedConversation &saved)
{
    saveConversation();
    setLines(saved.terminalLines());
    if (saved.updatedAt.toLocalTime().date() == now().toLocalTime().date()) {
        m_conversationID = saved.id;
        m_conversationCreatedAt = saved.createdAt;
        return;
    }
    startNewIdentity();
    const QString date = QLocale().toString(saved.updatedAt.toLocalTime().date(), QStringLiteral("d MMM yyyy"));
    appendLine(QStringLiteral("Continuing ") + saved.title + QStringLiteral(" from ") + date
                   + QStringLiteral(". This picks up where it left off and saves as today's chat; "
                                    "the original is unchanged."),
               TerminalLine::Style::info);
}

void TerminalViewModel::onProjectChanged(const QUrl &root)
{
    const QString name = root.isValid() && !root.isEmpty() ? root.adjusted(QUrl::StripTrailingSlash).fileName()
                                                           : QStringLiteral("the project");
    const QString newRoot = currentProjectRootPath();
    const std::optional<QString> activated = ConversationSettings::activateDefaultVenv(newRoot);
    setActiveEnv(ConversationSettings::activeVenvName(newRoot));
    setLines({});
    setAttachments({});
    setImageAttachments({});
    setTodos({});
    setLiveText(QString());

    ConversationStore &store = ConversationStore::shared();
    store.load();
    const QList<SavedConversation> saved = store.conversations();
    const QDate today = now().toLocalTime().date();
    const auto todays = std::find_if(saved.begin(), saved.end(), [&](const SavedConversation &conversation) {
        return conversation.updatedAt.toLocalTime().date() == today;
    });
    const bool resumed = todays != saved.end();
    const bool others = saved.size() > (resumed ? 1 : 0);
    const QString suffix = others ? QStringLiteral(" Earlier chats are in History.") : QString();
    const QString shownName = name.isEmpty() ? QStringLiteral("the project") : name;
    if (!resumed) {
        startNewIdentity();
        appendLine(QStringLiteral("Switched to ") + shownName + u'.' + suffix, TerminalLine::Style::info);
    } else {
        setLines(todays->terminalLines());
        m_conversationID = todays->id;
        m_conversationCreatedAt = todays->createdAt;
        appendLine(QStringLiteral("Switched to ") + shownName + QStringLiteral(" — resuming today's chat.") + suffix,
                   TerminalLine::Style::info);
    }
    if (activated) {
        appendLine(QStringLiteral("Activated the ") + *activated + QStringLiteral(" Python environment found in this project."),
                   TerminalLine::Style::info);
    }
}

// --- ghost text --------------------------------------------------------------

void TerminalViewModel::updateGhostText()
{
    const quint64 generation = ++m_ghostGeneration; // cancels the pending request
    setGhostText(QString());
    if (!SettingsStore::shared().autocompleteEnabled())
        return;
    const QString prefix = m_inputText;
    if (trimSpacesAndTabs(prefix).size() < 3 || isQuickCommandLine(prefix))
        return;
    if (!m_services.isAutocompleteLoaded())
        return;
    completeAfterPause(prefix, generation);
}

QCoro::Task<> TerminalViewModel::completeAfterPause(QString prefix, quint64 generation)
{
    QPointer<TerminalViewModel> self(this);
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(800);
    co_await pause;
    if (!self || generation != m_ghostGeneration || m_inputText != prefix)
        co_return;
    const std::optional<QString> answer = co_await m_services.autocomplete(prefix, m_lastAgentReply);
    if (!self || generation != m_ghostGeneration || !answer || answer->isEmpty() || m_inputText != prefix)
        co_return;
    setGhostText(*answer);
}

void TerminalViewModel::acceptGhostText()
{
    if (m_ghostText.isEmpty())
        return;
    setInputText(m_inputText + m_ghostText);
    setGhostText(QString());
    ++m_ghostGeneration;
}

// --- derived values ----------------------------------------------------------

bool TerminalViewModel::hasActivity() const
{
    if (m_isRunning || m_pendingQuestion || m_pendingApproval || m_pendingProjectForm)
        return true;
    for (QChar c : m_inputText) {
        if (c != u' ' && c != u'\t')
            return true;
    }
    return false;
}

AgentFeeling::Mood TerminalViewModel::avatarMood() const
{
    if (m_pendingQuestion || m_pendingApproval || m_pendingProjectForm)
        return AgentFeeling::Mood::asking;
    if (m_agentFeeling && m_agentFeeling->at.msecsTo(now()) < 20000)
        return m_agentFeeling->mood;
    return m_isRunning ? AgentFeeling::Mood::thinking : AgentFeeling::Mood::waiting;
}

// --- sending -------------------------------------------------------------------

namespace {

const QStringList &notifyWorthySlashCommands()
{
    static const QStringList commands{QStringLiteral("/build"), QStringLiteral("/test"),     QStringLiteral("/review"),
                                      QStringLiteral("/fix"),   QStringLiteral("/pipeline"), QStringLiteral("/explain")};
    return commands;
}

bool &notificationPermissionAsked()
{
    static bool asked = false; // once per process
    return asked;
}

} // namespace

QString TerminalViewModel::fileBlocks(const QList<PromptAttachment> &attachments)
{
    QStringList blocks;
    for (const PromptAttachment &attachment : attachments) {
        blocks.append(QStringLiteral("----- attached file: ") + attachment.name + QStringLiteral(" -----\n")
                      + attachment.content + QStringLiteral("\n----- end of ") + attachment.name
                      + (attachment.truncated ? QStringLiteral(" (truncated)") : QString()) + QStringLiteral(" -----"));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

void TerminalViewModel::submit(bool alreadyRouted)
{
    m_services.recordActivity();
    const QString trimmed = trimSpacesAndTabs(m_inputText);
    QString line = normalizeCommandLine(trimmed);
    if (line != trimmed)
        setInputText(line);

    const QString sendCode = ConversationSettings::voiceSendCode();
    if (!sendCode.isEmpty()) {
        if (const auto stripped = m_services.stripSpokenSendCode(line, sendCode)) {
            const QString rest = trimSpacesAndTabs(*stripped);
            setInputText(rest);
            if (rest.isEmpty())
                return;
            line = rest;
        }
    }
    if (line.isEmpty() && m_attachments.isEmpty() && m_imageAttachments.isEmpty())
        return;

    if (!alreadyRouted && !m_isRunning && isShellCommandLine(line)) {
        routeThenSubmit(line);
        return;
    }
    if (m_isRunning) {
        queueInboxMessage(line);
        setInputText(QString());
        return;
    }
    const QString shownLine = SecretMask::maskConsoleLine(line);
    if (!isQuickCommandLine(line) && !m_services.isProjectOpen()) {
        appendLine(QStringLiteral("$ ") + shownLine, TerminalLine::Style::prompt);
        appendLine(QStringLiteral("No project is open, so there's nowhere to put the work. Opening Files — start a new "
                                  "project or open an existing folder, then send this again."),
                   TerminalLine::Style::info);
        AppRouter::shared().setTab(AppRouter::FilesTab);
        return;
    }
    if (!m_lines.isEmpty() && m_conversationCreatedAt.toLocalTime().date() != now().toLocalTime().date())
        newConversation();

    QString command = line;
    QString display = QStringLiteral("$ ") + shownLine;
    if (!m_attachments.isEmpty()) {
        QStringList names;
        for (const PromptAttachment &attachment : std::as_const(m_attachments))
            names.append(attachment.name);
        const QString blocks = fileBlocks(m_attachments);
        if (line.startsWith(u'/')) {
            command = line + QStringLiteral("\n\n") + blocks;
        } else {
            QString request = line.startsWith(QLatin1String("agent ")) ? line.mid(6) : line;
            if (request.isEmpty())
                request = QStringLiteral("Use the attached file(s).");
            command = QStringLiteral("agent ") + request + QStringLiteral("\n\n") + blocks;
        }
        const qsizetype count = m_attachments.size();
        const QString shown = line.isEmpty() ? QStringLiteral("agent (attached %1 file%2)")
                                                   .arg(count)
                                                   .arg(count == 1 ? QString() : QStringLiteral("s"))
                                             : shownLine;
        display = QStringLiteral("$ ") + shown + QStringLiteral("  📎 ") + names.join(QStringLiteral(", "));
    }
    if (!m_imageAttachments.isEmpty()) {
        const QStringList paths = saveImageUploads();
        if (!command.startsWith(QLatin1String("agent "))) {
            command = command.startsWith(u'/') || command.isEmpty()
                          ? QStringLiteral("agent Use the attached image(s).")
                          : QStringLiteral("agent ") + command;
        }
        if (!paths.isEmpty()) {
            command += QStringLiteral("\n\n[Uploaded image(s) saved in the project at: ") + paths.join(QStringLiteral(", "))
                       + QStringLiteral(". To MODIFY an uploaded image (change its text, a color, part of it), use the "
                                        "edit_image tool on that path.]");
        }
        const qsizetype count = m_imageAttachments.size();
        display += QStringLiteral("  🖼 %1 image%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
        setImageAttachments({});
    }
    const bool isAction = line.startsWith(QLatin1String("__action "));
    if (!isAction)
        appendLine(display, TerminalLine::Style::prompt);
    setInputText(QString());
    setAttachments({});
    setRunning(true);

    Turn turn;
    turn.command = command;
    turn.userText = shownLine;
    turn.watchSideChannel = isAgentPromptLine(command);
    appLog(QStringLiteral("▶️ turn: ") + SecretMask::maskConsoleLine(command.left(80)) + QStringLiteral(" | poller=")
           + (turn.watchSideChannel ? QStringLiteral("true") : QStringLiteral("false")));
    turn.notifyWhenDone = turn.watchSideChannel && !command.startsWith(u'/');
    for (const QString &slash : notifyWorthySlashCommands()) {
        if (command.startsWith(slash))
            turn.notifyWhenDone = true;
    }
    if (command.startsWith(QLatin1String("__action ")))
        turn.label = m_lastActionLabel.isEmpty() ? QStringLiteral("your task") : m_lastActionLabel;
    else
        turn.label = shownLine.isEmpty() ? QStringLiteral("your task") : shownLine;
    if (turn.notifyWhenDone) {
        if (!notificationPermissionAsked()) {
            notificationPermissionAsked() = true;
            m_services.requestNotificationPermission();
        }
        clearCompletedTodos();
    }
    TurnRunner::run(QPointer<TerminalViewModel>(this), turn);
}

QCoro::Task<> TerminalViewModel::routeThenSubmit(QString line)
{
    QPointer<TerminalViewModel> self(this);
    const std::optional<QString> answer = co_await m_services.routeLine(line);
    if (!self)
        co_return;
    setInputText(answer == QStringLiteral("agent") ? QStringLiteral("agent ") + line : line);
    submit(true);
}

void TerminalViewModel::runAction(const QString &payload)
{
    if (m_isRunning)
        return;
    const QByteArray decoded =
        QByteArray::fromBase64(payload.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    const auto json = SideChannel::parseJson(decoded);
    const QString label = json && json->isObject() ? json->toObject().value(QStringLiteral("label")).toString() : QString();
    m_lastActionLabel = label;
    if (!label.isEmpty())
        appendLine(QStringLiteral("$ ") + label, TerminalLine::Style::prompt);
    if (m_isRunning)
        return;
    setInputText(QStringLiteral("__action ") + payload);
    submit(false);
}

void TerminalViewModel::attachFile(const QUrl &url)
{
    const QFileInfo info(url.toLocalFile());
    const QString name = info.fileName();
    if (std::any_of(m_attachments.cbegin(), m_attachments.cend(),
                    [&](const PromptAttachment &attachment) { return attachment.name == name; }))
        return;
    const QString extension = info.suffix().toLower();
    QFile file(info.filePath());
    const std::optional<QByteArray> bytes =
        file.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(file.readAll()) : std::nullopt;

    if (bytes && AttachmentContent::imageFileExtensions().contains(extension)) {
        const auto thumbnail = AttachmentContent::jpegThumbnail(*bytes, AttachmentContent::MaxImagePixelSize);
        // A picture that cannot be re-encoded still goes, as its own bytes.
        const ImageAttachment image = thumbnail ? ImageAttachment::make(name, QStringLiteral("image/jpeg"), *thumbnail)
                                                : ImageAttachment::make(name, QStringLiteral("image/png"), *bytes);
        setImageAttachments(m_imageAttachments + QList<ImageAttachment>{image});
        return;
    }
    const std::optional<QString> text = bytes ? AttachmentContent::plainText(*bytes, extension) : std::nullopt;
    if (!text || text->trimmed().isEmpty()) {
        appendLine(QString::fromUtf8(NoTextPrefix) + name + QString::fromUtf8(NoTextSuffix), TerminalLine::Style::error);
        return;
    }
    setAttachments(m_attachments + QList<PromptAttachment>{PromptAttachment::make(name, *text, MaxAttachmentChars)});
}

QStringList TerminalViewModel::saveImageUploads()
{
    if (m_imageAttachments.isEmpty())
        return {};
    QJsonArray list;
    for (const ImageAttachment &image : std::as_const(m_imageAttachments))
        list.append(QJsonObject{{QStringLiteral("media_type"), image.mediaType}, {QStringLiteral("data"), image.base64}});
    ProjectFiles::current().write(QString::fromLatin1(SideChannel::InputImages), SideChannel::compact(list));

    const ProjectFiles files = ProjectFiles::current();
    const qint64 seconds = QDateTime::currentMSecsSinceEpoch() / 1000;
    QStringList written;
    for (qsizetype i = 0; i < m_imageAttachments.size(); ++i) {
        const ImageAttachment &image = m_imageAttachments[i];
        const auto bytes = QByteArray::fromBase64Encoding(image.base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            continue;
        const QString extension = image.mediaType.endsWith(QLatin1String("jpeg")) ? QStringLiteral("jpg")
                                                                                   : QStringLiteral("png");
        const QString stem = QStringLiteral("upload-%1-%2").arg(seconds).arg(i + 1);
        // Another upload of the same second and position keeps its file: this one takes the next free name.
        for (int copy = 1; copy <= 100; ++copy) {
            const QString name = (copy == 1 ? stem : stem + QStringLiteral("-%1").arg(copy)) + u'.' + extension;
            const QString relative = QString::fromLatin1(SideChannel::Uploads) + u'/' + name;
            if (files.createNew(relative, *bytes)) {
                written.append(relative);
                break;
            }
            if (!files.exists(relative))
                break; // not a name clash: the folder cannot be written
        }
    }
    return written;
}
