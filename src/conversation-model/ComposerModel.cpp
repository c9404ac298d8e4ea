/*
 * Holds what the user is composing, text, files and pictures, and turns it into a turn for the
 * agent run. Picked files are read on worker threads but land in the order they were picked; a
 * message submitted or routed meanwhile is parked until the last one has landed. submit() leads to
 * submitNow(), which tidies the line and may have it routed, and then to send(), which either
 * queues a note for a running agent or starts a turn. The coroutines check after each wait that
 * the model still exists before they touch it.
 */
#include "conversation-model/ComposerModel.h"
#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"

#include "conversation-model/AgentRun.h"
#include "conversation-model/AttachmentContent.h"
#include "conversation-model/LiveRun.h"
#include "conversation-model/ConversationServices.h"
#include "conversation-model/ExtractionProgressRelay.h"
#include "secrets/SecretMask.h"
#include "conversation-model/TranscriptModel.h"
#include "conversation-model/Turn.h"
#include "console/ConsoleLineClassification.h"
#include "core/AppLog.h"
#include "project/AppRouter.h"
#include "core/Graphemes.h"
#include "core/LaterPass.h"
#include "project/ProjectFiles.h"
#include "config/SettingsStore.h"
#include "extensions/SlashSpec.h"
#include "runtime/SideChannel.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <QCoro/QCoroTimer>

namespace {

// Pictures kept as their own bytes keep their own kind.
QString uploadExtension(const QString &mediaType)
{
    if (mediaType.endsWith(QLatin1String("jpeg")))
        return QStringLiteral("jpg");
    // Dropping the six characters of "image/" leaves the extension: image/webp gives webp.
    if (mediaType == u"image/gif" || mediaType == u"image/webp")
        return mediaType.mid(6);
    return QStringLiteral("png");
}

bool &notificationPermissionAsked()
{
    static bool asked = false; // once per process
    return asked;
}

} // namespace

ComposerModel::ComposerModel(ConversationServices &services, TranscriptModel &transcript, AgentRun &run,
                             LiveRun &live, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_transcript(transcript)
    , m_run(run)
    , m_live(live)
{
    // Notes are for the run they were queued in: a new request and the end
    // of a line leave none behind.
    connect(&m_live, &LiveRun::agentRunStarted, this, [this] { setQueuedMessages({}); });
    // The end of a turn also removes the inbox file, while the start of an agent run empties only
    // the list shown.
    connect(&m_run, &AgentRun::turnFinished, this, &ComposerModel::clearInbox);
    // The masking patterns compile on their first use; a later pass pays for
    // that ahead of the first line sent, which has a run to start.
    m_services.later->add(this, [] { SecretMask::maskConsoleLine(QStringLiteral("warm")); });
}

void ComposerModel::setInputText(const QString &text)
{
    if (assignIfChanged(m_inputText, text))
        emit inputTextChanged();
}

void ComposerModel::setAttachments(const QList<PromptAttachment> &attachments)
{
    if (assignIfChanged(m_attachments, attachments))
        emit attachmentsChanged();
}

void ComposerModel::setImageAttachments(const QList<ImageAttachment> &images)
{
    if (assignIfChanged(m_imageAttachments, images))
        emit imageAttachmentsChanged();
}

void ComposerModel::setGhostText(const QString &text)
{
    if (assignIfChanged(m_ghostText, text))
        emit ghostTextChanged();
}

void ComposerModel::setQueuedMessages(const QStringList &messages)
{
    if (assignIfChanged(m_queuedMessages, messages))
        emit queuedMessagesChanged();
}

void ComposerModel::clearAttachments()
{
    // Files still being read belonged to the other project too.
    if (!m_picks.isEmpty()) {
        // The reads themselves go on; when one finishes, settle() finds no pick with its id and
        // the result is dropped. The parked messages go too, as they were waiting for these files.
        m_picks.clear();
        m_waitingSend.reset();
        m_waitingRouted.reset();
        emit pendingAttachmentsChanged();
    }
    setAttachments({});
    setImageAttachments({});
}

bool ComposerModel::canSend() const
{
    // Unread files make this false, yet a submit() that comes anyway is parked, not refused.
    if (m_run.isRunning() || !m_picks.isEmpty())
        return false;
    const bool hasText = !TextBlanks::trimmedSpacesAndTabs(m_inputText).isEmpty();
    return hasText || !m_attachments.isEmpty() || !m_imageAttachments.isEmpty();
}

// --- notes for a running agent ---------------------------------------------------

void ComposerModel::queueInboxMessage(const QString &text)
{
    // Spaces and tabs only: a note keeps its line breaks. Secrets are masked:
    // the note is shown, saved and handed to the agent as a transcript line is.
    const QString trimmed = SecretMask::maskConsoleLine(TextBlanks::trimmedSpacesAndTabs(text));
    if (trimmed.isEmpty())
        return;

    // The queue is taken from the file, not from m_queuedMessages: read, extended by one note and
    // written back. The property follows only after the write has succeeded, so the list shown
    // does not run ahead of the file.
    const ProjectFiles files = ProjectFiles::current();
    QStringList queue = SideChannel::inboxMessages(
        SideChannel::readJson(files, QString::fromLatin1(SideChannel::Inbox)).value_or(QJsonValue()));
    if (queue.size() >= SideChannel::MaxInboxMessages) {
        m_transcript.appendLine(QString::fromUtf8(TooManyQueued), TerminalLine::Style::plain);
        return;
    }
    queue.append(trimmed);
    const QJsonObject inbox{{QStringLiteral("messages"), QJsonArray::fromStringList(queue)}};
    if (!files.write(QString::fromLatin1(SideChannel::Inbox), SideChannel::compact(inbox))) {
        m_transcript.appendLine(QStringLiteral("⚠️ The note could not be queued for the agent."),
                                TerminalLine::Style::error);
        return;
    }
    setQueuedMessages(queue);
    m_transcript.appendLine(QString::fromUtf8(Queued), TerminalLine::Style::plain);
}

void ComposerModel::clearInbox()
{
    setQueuedMessages({});
    ProjectFiles::current().remove(QString::fromLatin1(SideChannel::Inbox));
}

// --- ghost text ----------------------------------------------------------------------

void ComposerModel::updateGhostText()
{
    // Each call takes a new number, and a completion goes on only while its number is the latest.
    // If "fix" started number 1 and "fix t" number 2, the answer to number 1 is thrown away when
    // it arrives.
    const quint64 generation = ++m_ghostGeneration; // cancels the pending request
    setGhostText(QString());
    if (!m_services.settings->autocompleteEnabled())
        return;
    const QString prefix = m_inputText;
    // Fewer than three characters give too little to complete, and quick commands are not
    // completed.
    if (TextBlanks::trimmedSpacesAndTabs(prefix).size() < 3 || isQuickCommandLine(prefix))
        return;
    if (!m_services.isAutocompleteLoaded())
        return;
    // The task is not kept. A QCoro coroutine runs on without its handle, so it takes its prefix
    // by value and guards against the model's end itself.
    completeAfterPause(prefix, generation);
}

QCoro::Task<> ComposerModel::completeAfterPause(QString prefix, quint64 generation)
{
    QPointer<ComposerModel> self(this);
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(800);
    // Waits for 800 ms without a newer request, so that a fast typist does not cause one request
    // per key.
    co_await pause;
    // The pointer has to be tested first, since the other conditions read members. The text is
    // compared as well as the number because setInputText() alone does not raise the number.
    if (!self || generation != m_ghostGeneration || m_inputText != prefix)
        co_return;
    const std::optional<QString> answer = co_await m_services.autocomplete(prefix, m_run.lastAgentReply());
    // The same checks again: the second wait gives the user just as much time to type or to close
    // the conversation.
    if (!self || generation != m_ghostGeneration || !answer || answer->isEmpty() || m_inputText != prefix)
        co_return;
    setGhostText(*answer);
}

void ComposerModel::acceptGhostText()
{
    if (m_ghostText.isEmpty())
        return;
    setInputText(m_inputText + m_ghostText);
    setGhostText(QString());
    // A completion still under way was asked for the shorter text, so its number is made stale.
    ++m_ghostGeneration;
}

// --- sending ---------------------------------------------------------------------------

QString ComposerModel::fileBlocks(const QList<PromptAttachment> &attachments)
{
    QStringList blocks;
    for (const PromptAttachment &attachment : attachments) {
        // For notes.txt the block opens with "----- attached file: notes.txt -----" and closes
        // with "----- end of notes.txt -----". The truncated mark sits in the closing line, so the
        // agent can tell that the text stops early.
        blocks.append(QStringLiteral("----- attached file: ") + attachment.name + QStringLiteral(" -----\n")
                      + attachment.content + QStringLiteral("\n----- end of ") + attachment.name
                      + (attachment.truncated ? QStringLiteral(" (truncated)") : QString()) + QStringLiteral(" -----"));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

void ComposerModel::submit(bool alreadyRouted)
{
    if (!m_picks.isEmpty()) {
        // Only the flag is parked. Text and attachments are read when submitNow() runs, so edits
        // made while waiting are included, and a second submit replaces the first instead of
        // sending twice.
        m_waitingSend = alreadyRouted;
        return;
    }
    submitNow(alreadyRouted);
}

void ComposerModel::submitNow(bool alreadyRouted)
{
    m_services.recordActivity();
    const QString trimmed = TextBlanks::trimmedSpacesAndTabs(m_inputText);
    QString line = normalizeCommandLine(trimmed);
    // The normalized line goes back into the input, so the user sees what is really sent.
    if (line != trimmed)
        setInputText(line);

    const QString sendCode = m_services.settings->voiceSendCode();
    if (!sendCode.isEmpty()) {
        if (const auto stripped = m_services.stripSpokenSendCode(line, sendCode)) {
            // What remains after the code is taken off becomes the line. If nothing remains, the
            // input is left empty and nothing is sent.
            const QString rest = TextBlanks::trimmedSpacesAndTabs(*stripped);
            setInputText(rest);
            if (rest.isEmpty())
                return;
            line = rest;
        }
    }
    // An empty line is still worth sending when a file or picture goes with it; takeComposition()
    // then supplies the words.
    if (line.isEmpty() && m_attachments.isEmpty() && m_imageAttachments.isEmpty())
        return;

    // Only a line that looks like a shell command needs the router's opinion. During a run it
    // becomes a note whatever it looks like, and a line marked as routed must not be asked about
    // again.
    if (!alreadyRouted && !m_run.isRunning() && isShellCommandLine(line)) {
        routeThenSend(line);
        return;
    }
    send(line, TurnKind::typed);
}

void ComposerModel::send(const QString &text, TurnKind kind)
{
    // What the console will read: the decisions below are taken on it.
    const QString line = consoleLineOf(kind, text);
    const bool isAction = kind == TurnKind::suggestedAction;
    if (m_run.isRunning()) {
        if (isAction)
            return;
        // A key never travels as a note to the agent: the line waits in the
        // input until the run is over.
        if (SecretMask::isSetupLine(line)) {
            m_transcript.appendLine(QString::fromUtf8(SetupNotQueued), TerminalLine::Style::error);
            return;
        }
        // Only the text travels as a note; files and pictures stay attached for a later line.
        queueInboxMessage(line);
        setInputText(QString());
        return;
    }
    // The masked copy is for the transcript and the labels; the turn's command keeps the text as
    // it was given.
    const QString shownLine = SecretMask::maskConsoleLine(line);
    // Returns before takeComposition(), so the text and attachments are still in place to be sent
    // again. Quick commands pass without a project.
    if (!isQuickCommandLine(line) && !m_services.isProjectOpen()) {
        m_transcript.appendLine(QStringLiteral("$ ") + shownLine, TerminalLine::Style::prompt);
        m_transcript.appendLine(
            QStringLiteral("No project is open, so there's nowhere to put the work. Opening Files — "
                           "start a new project or open an existing folder, then send this again."),
            TerminalLine::Style::info);
        m_services.router->setTab(AppRouter::FilesTab);
        return;
    }
    // Has to come before takeComposition(), which writes the prompt line: that line belongs after
    // the switch to a new conversation.
    if (m_transcript.startedOnAnotherDay())
        m_run.startNewConversation();

    Turn turn;
    turn.kind = kind;
    turn.command = text;
    turn.userText = shownLine;
    // A picked action is no composition: what is being composed stays for
    // the next line.
    if (!isAction)
        takeComposition(turn, line, shownLine);

    // Read only now, because takeComposition() may have changed both the kind and the command.
    const QString command = turn.consoleLine();
    // Only for the log line: whether the agent really runs is the console's answer.
    const bool agentPrompt = isAgentPromptLine(command);
    appLog(QStringLiteral("▶️ turn: ") + SecretMask::maskConsoleLine(graphemeLeft(command, 80))
           + QStringLiteral(" | poller=") + (agentPrompt ? QStringLiteral("true") : QStringLiteral("false")));
    // An action's text is an encoded payload, unfit to be shown, so its label is used instead.
    if (isAction)
        turn.label = m_lastActionLabel.isEmpty() ? QStringLiteral("your task") : m_lastActionLabel;
    else
        turn.label = shownLine.isEmpty() ? QStringLiteral("your task") : shownLine;
    // A line that may well run the agent clears a list it finished, and asks
    // once for leave to tell of its end.
    if ((agentPrompt && !command.startsWith(u'/')) || SlashSpec::isNotifyWorthyLine(command)) {
        // The flag belongs to the process, not to this model, so a second conversation does not
        // ask again.
        if (!notificationPermissionAsked()) {
            notificationPermissionAsked() = true;
            m_services.requestNotificationPermission();
        }
        m_live.clearCompletedTodos();
    }
    m_run.start(turn);
}

// What the user typed is the console line; what goes with it is data the
// console never parses. Files and pictures make the line an agent request.
void ComposerModel::takeComposition(Turn &turn, const QString &line, const QString &shownLine)
{
    // Two results are built side by side: attachedParts goes to the agent with the turn, while
    // display is only the line the transcript shows.
    QStringList attachedParts;
    QString display = QStringLiteral("$ ") + shownLine;
    if (!m_attachments.isEmpty()) {
        QStringList names;
        for (const PromptAttachment &attachment : std::as_const(m_attachments))
            names.append(attachment.name);
        attachedParts.append(fileBlocks(m_attachments));
        // A slash command keeps its kind and its words; its files travel only as attached text.
        if (!line.startsWith(u'/')) {
            // The agent word is dropped, since the kind now says it: "agent fix it" with a file
            // becomes the request "fix it". A line without the word is taken whole, and an empty
            // one gets the stock sentence.
            QString request = typedAgentWords(line).value_or(line);
            if (request.isEmpty())
                request = QStringLiteral("Use the attached file(s).");
            turn.kind = TurnKind::agentRequest;
            turn.command = request;
        }
        const qsizetype count = m_attachments.size();
        const QString shown = line.isEmpty() ? QStringLiteral("agent (attached %1 file%2)")
                                                   .arg(count)
                                                   .arg(count == 1 ? QString() : QStringLiteral("s"))
                                             : shownLine;
        display = QStringLiteral("$ ") + shown + QStringLiteral("  📎 ") + names.join(QStringLiteral(", "));
    }
    if (!m_imageAttachments.isEmpty()) {
        // Has to run before the pictures are cleared below, because it reads them from
        // m_imageAttachments.
        const QStringList paths = saveImageUploads();
        // When files have already made this an agent request, its words stay. So does a line that
        // begins with the agent word, which keeps its kind as well.
        if (turn.kind != TurnKind::agentRequest && !typedAgentWords(turn.command)) {
            if (turn.command.startsWith(u'/') || turn.command.isEmpty())
                turn.command = QStringLiteral("Use the attached image(s).");
            turn.kind = TurnKind::agentRequest;
        }
        // Without a saved file there is no path to offer, so the hint about editing is left out.
        if (!paths.isEmpty()) {
            attachedParts.append(QStringLiteral("[Uploaded image(s) saved in the project at: ")
                                 + paths.join(QStringLiteral(", "))
                                 + QStringLiteral(". To MODIFY an uploaded image (change its text, a color, part of "
                                                  "it), use the edit_image tool on that path.]"));
        }
        const qsizetype count = m_imageAttachments.size();
        display += QStringLiteral("  🖼 %1 image%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
        setImageAttachments({});
    }
    m_transcript.appendLine(display, TerminalLine::Style::prompt);
    setInputText(QString());
    setAttachments({});
    turn.attachedText = attachedParts.join(QStringLiteral("\n\n"));
}

std::optional<QString> ComposerModel::typedAgentWords(const QString &line)
{
    static const QString agentWord = QStringLiteral("agent ");
    // The space belongs to the match, so "agents list" is not taken for a request. An absent
    // result means the word is missing; an empty one means that nothing follows it.
    if (!line.startsWith(agentWord))
        return std::nullopt;
    return line.mid(agentWord.size());
}

QCoro::Task<> ComposerModel::routeThenSend(QString line)
{
    QPointer<ComposerModel> self(this);
    const std::optional<QString> answer = co_await m_services.routeLine(line);
    if (!self)
        co_return;
    // No answer, or a different one, sends the line as it was typed, so a failed routing does not
    // hold it back.
    const TurnKind kind = answer == QStringLiteral("agent") ? TurnKind::agentRequest : TurnKind::typed;
    // Files picked meanwhile go with the line once they are read.
    if (!m_picks.isEmpty()) {
        // The words are parked together with the kind, unlike in submit(): the routing answer is
        // about this very line, not about what the input may hold later.
        m_waitingRouted = RoutedLine{line, kind};
        co_return;
    }
    send(line, kind);
}

void ComposerModel::runAction(const QString &payload)
{
    if (m_run.isRunning())
        return;
    m_services.recordActivity();
    // Decoded only to find the label; the payload itself is sent on unchanged. With the abort
    // flag, malformed base64 gives an empty array instead of a partly decoded one.
    const QByteArray decoded = QByteArray::fromBase64(
        payload.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    const auto json = SideChannel::parseJson(decoded);
    const QString label
        = json && json->isObject() ? json->toObject().value(QStringLiteral("label")).toString() : QString();
    // Set before send(), which reads it for the turn's label. An empty label is stored too, or the
    // previous action's label would show up again.
    m_lastActionLabel = label;
    // send() skips takeComposition() for actions, so the prompt line is written here.
    if (!label.isEmpty())
        m_transcript.appendLine(QStringLiteral("$ ") + label, TerminalLine::Style::prompt);
    send(payload, TurnKind::suggestedAction);
}

void ComposerModel::attachFile(const QUrl &url)
{
    const QFileInfo info(url.toLocalFile());
    const QString name = info.fileName();
    // Files still being read count too: two picks of one file in one panel are one attachment.
    const bool taken = std::any_of(m_attachments.cbegin(), m_attachments.cend(),
                                   [&](const PromptAttachment &attachment) { return attachment.name == name; })
                       || std::any_of(m_picks.cbegin(), m_picks.cend(), [&](const Pick &pick) {
                              // Names are compared, not paths. A picture still being read does not
                              // block another pick of the same name, just as pictures already
                              // attached are not looked at here.
                              return pick.shown.name == name
                                     && !AttachmentContent::imageFileExtensions().contains(info.suffix().toLower());
                          });
    if (taken)
        return;
    // Picks of pictures can share a name, so a late result finds its own pick by this id.
    const QUuid id = QUuid::createUuid();
    // The place in the list fixes the order of landing, so the pick is added before its read
    // starts.
    m_picks.append(Pick{PendingAttachment{id, name, QString()}, std::nullopt});
    emit pendingAttachmentsChanged();
    readAttachment(id, info.absoluteFilePath());
}

QList<PendingAttachment> ComposerModel::pendingAttachments() const
{
    QList<PendingAttachment> pending;
    for (const Pick &pick : m_picks)
        pending.append(pick.shown);
    return pending;
}

QCoro::Task<> ComposerModel::readAttachment(QUuid id, QString path)
{
    QPointer<ComposerModel> self(this);
    // The worker's callback may hold the last reference. deleteLater() has the relay destroyed by
    // the thread it lives on, not by whichever thread lets go last.
    const std::shared_ptr<ExtractionProgressRelay> relay(new ExtractionProgressRelay,
                                                         [](ExtractionProgressRelay *r) { r->deleteLater(); });
    // With the model as context, a page reported by the worker is delivered on the model's thread,
    // and no longer once the model is gone.
    connect(relay.get(), &ExtractionProgressRelay::page, this, [this, id](int page, int pages) {
        setPendingProgress(id, QStringLiteral("page %1 of %2").arg(page).arg(pages));
    });
    const PdfText::Progress progress = [relay](int page, int pages) { emit relay->page(page, pages); };
    // The work captures copies and nothing of the model, since it may outlast it. runSettled()
    // keeps exceptions out of the future.
    QFuture<AttachmentExtraction> reading = QtConcurrent::run(
        [path, progress] { return AttachmentExtraction::runSettled(path, MaxAttachmentChars, progress); });
    co_await qCoro(reading).waitForFinished();
    if (!self)
        co_return;
    // Every pick settles, or the message waiting for it would never go.
    AttachmentExtraction outcome = reading.resultCount() > 0 ? reading.takeResult()
                                                               : AttachmentExtraction::failed(QString());
    if (outcome.kind == AttachmentExtraction::Kind::NeedsRuntime) {
        const QString output = co_await m_services.runPython(AttachmentExtraction::extractorProgram(path));
        // The runtime's answer is a second wait, during which the model may have been destroyed.
        if (!self)
            co_return;
        const std::optional<QString> text = AttachmentExtraction::extractorText(output);
        outcome.kind = text ? AttachmentExtraction::Kind::Text : AttachmentExtraction::Kind::Failed;
        // A failed extraction carries no reason, so landSettled() reports it with the general
        // message about missing text.
        outcome.text = text.value_or(QString());
    }
    settle(id, outcome);
}

void ComposerModel::setPendingProgress(const QUuid &id, const QString &progress)
{
    for (Pick &pick : m_picks) {
        // A page reported after its pick has landed matches no id and is ignored; an unchanged
        // text sends no signal.
        if (pick.shown.id == id && pick.shown.progress != progress) {
            pick.shown.progress = progress;
            emit pendingAttachmentsChanged();
        }
    }
}

void ComposerModel::settle(const QUuid &id, const AttachmentExtraction &outcome)
{
    // Storing the outcome does not attach the file yet; landSettled() decides whether its turn has
    // come.
    for (Pick &pick : m_picks) {
        if (pick.shown.id == id)
            pick.outcome = outcome;
    }
    landSettled();
}

// Attaches the read files at the head of the pick order; a file read early
// waits for the ones picked before it.
void ComposerModel::landSettled()
{
    bool landed = false;
    // With A, B and C picked, B finishing first lands nothing. When A finishes, A and B land
    // together, and C still holds back a parked message.
    while (!m_picks.isEmpty() && m_picks.first().outcome) {
        // Copied out of the list, because the references below must stay valid after the pick has
        // left it.
        const Pick pick = m_picks.takeFirst();
        landed = true;
        const AttachmentExtraction &outcome = *pick.outcome;
        const QString &name = pick.shown.name;
        if (outcome.kind == AttachmentExtraction::Kind::Image) {
            setImageAttachments(
                m_imageAttachments
                + QList<ImageAttachment>{ImageAttachment::make(name, outcome.mediaType, outcome.bytes)});
        } else if (outcome.kind == AttachmentExtraction::Kind::Text && !outcome.text.trimmed().isEmpty()) {
            PromptAttachment attachment = PromptAttachment::make(name, outcome.text, MaxAttachmentChars);
            // Text can be shortened in two places, by the byte limit while reading and when the
            // attachment is made; either one marks it.
            attachment.truncated = attachment.truncated || outcome.cut;
            setAttachments(m_attachments + QList<PromptAttachment>{attachment});
        } else if (!outcome.reason.isEmpty()) {
            m_transcript.appendLine(QString::fromUtf8(NotAttachedPrefix) + name + QStringLiteral(": ") + outcome.reason,
                                    TerminalLine::Style::error);
        } else {
            // Text of nothing but blanks ends up here as well, since it carries no reason.
            m_transcript.appendLine(QString::fromUtf8(NoTextPrefix) + name + QString::fromUtf8(NoTextSuffix),
                                    TerminalLine::Style::error);
        }
    }
    if (!landed)
        return;
    // One signal covers everything that landed in this pass.
    emit pendingAttachmentsChanged();
    if (!m_picks.isEmpty())
        return;
    if (m_waitingRouted) {
        // The slot is emptied before sending, so the same message cannot go out again if files
        // land later.
        const RoutedLine routed = *std::exchange(m_waitingRouted, std::nullopt);
        send(routed.line, routed.kind);
    } else if (m_waitingSend) {
        const bool alreadyRouted = *std::exchange(m_waitingSend, std::nullopt);
        submitNow(alreadyRouted);
    }
}

QStringList ComposerModel::saveImageUploads()
{
    if (m_imageAttachments.isEmpty())
        return {};
    // The pictures leave in two forms: all together as base64 in one JSON file, and each as a file
    // of its own under the uploads folder, whose path the agent can be told.
    QJsonArray list;
    for (const ImageAttachment &image : std::as_const(m_imageAttachments))
        list.append(
            QJsonObject{{QStringLiteral("media_type"), image.mediaType}, {QStringLiteral("data"), image.base64}});
    const ProjectFiles files = ProjectFiles::current();
    files.write(QString::fromLatin1(SideChannel::InputImages), SideChannel::compact(list));

    const qint64 seconds = QDateTime::currentMSecsSinceEpoch() / 1000;
    QStringList written;
    for (qsizetype i = 0; i < m_imageAttachments.size(); ++i) {
        const ImageAttachment &image = m_imageAttachments[i];
        const auto bytes
            = QByteArray::fromBase64Encoding(image.base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // A picture that cannot be decoded is skipped, but its position stays used, so the numbers
        // in the names may have a gap.
        if (!bytes)
            continue;
        const QString extension = uploadExtension(image.mediaType);
        // All pictures of one message share the second and differ by position. The second one at
        // 1700000000 is upload-1700000000-2.png; if that name is taken, it becomes
        // upload-1700000000-2-2.png.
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
    // Holds only the paths really written, relative to the project, so it may be shorter than the
    // list of pictures.
    return written;
}
