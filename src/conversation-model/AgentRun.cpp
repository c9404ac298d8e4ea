#include "conversation-model/AgentRun.h"

#include "conversation-model/ConversationServices.h"
#include "conversation-model/ConversationSettings.h"
#include "config/SettingsStore.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/LiveRun.h"
#include "core/AssignIfChanged.h"
#include "console/ConsolePaths.h"
#include "core/AppLog.h"
#include "extensions/SlashSpec.h"
#include "project/AppRouter.h"
#include "core/LaterPass.h"
#include "project/ProjectFiles.h"
#include "project/ProjectRoot.h"
#include "platform/BackgroundPool.h"
#include "runtime/CardPage.h"
#include "runtime/SideChannel.h"

#include <QDebug>
#include <QLocale>
#include <QTimer>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <memory>

namespace {

constexpr auto NoConsole = "⚠️ No console is connected to this conversation, so the line could not run.";

QString fileName(const char *relative)
{
    return QString::fromLatin1(relative);
}

} // namespace

AgentRun::AgentRun(ConversationServices &services, TranscriptModel &transcript, LiveRun &live, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_transcript(transcript)
    , m_live(live)
{
    m_activeEnv = ConversationSettings::activeVenvName(currentProjectRootPath());
    // The chips of an earlier run go as soon as an agent request starts.
    connect(&m_live, &LiveRun::agentRunStarted, this, [this] { setSuggestions({}); });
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
                    self->agentRequestStarted(start);
            });
        }
    }
    return m_dispatcher.get();
}

void AgentRun::agentRequestStarted(const AgentRunStart &start)
{
    if (!start.effects.isEmpty() && m_services.applyConsoleEffects)
        m_services.applyConsoleEffects(start.effects);
    m_live.beginAgentRun(start);
}

// --- published state ---------------------------------------------------------

void AgentRun::setRunning(bool running)
{
    if (assignIfChanged(m_isRunning, running))
        emit isRunningChanged();
    m_services.router->setAgentRunning(m_isRunning);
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
    ConsoleRequest request{turn.command, m_services.consoleSnapshot(), turn.attachedText, turn.kind};
    const ConsoleReply reply = co_await dispatcher->run(std::move(request));
    if (!self)
        co_return;
    if (m_services.applyConsoleEffects)
        m_services.applyConsoleEffects(reply.effects);
    // A stop request the runtime did not take away would end the next
    // request at its first step.
    if (m_stoppingTurn == number && !owner.root.isEmpty())
        ProjectFiles(owner.root).remove(fileName(SideChannel::CancelFlag));
    m_live.endAgentRun();
    // The agent's last word on its list can come after the poll's last pass:
    // the next turn decides on the list as the agent left it.
    co_await m_live.reloadTodosOf(owner.root);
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
    if (turn.kind == TurnKind::suggestedAction)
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
    if (notifiesOfEnd(turn, reply))
        notifyTurnFinished(turn, reply);
}

bool AgentRun::notifiesOfEnd(const Turn &turn, const ConsoleReply &reply)
{
    // The console says whether the agent ran; the slash commands the table
    // marks notify of their end whatever they ran.
    const QString line = turn.consoleLine();
    return ((reply.agentRan || reply.agentWorked) && !line.startsWith(u'/')) || SlashSpec::isNotifyWorthyLine(line);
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
    const QString line = turn.consoleLine();
    QString title = QStringLiteral("✅ Agent finished");
    if (line.startsWith(QLatin1String("/build")))
        title = QStringLiteral("🔨 Build finished");
    else if (line.startsWith(QLatin1String("/test")))
        title = QStringLiteral("🧪 Tests finished");
    else if (line.startsWith(QLatin1String("loop ")))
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
    if (!m_live.isStreamingRun()) {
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

void AgentRun::startNewConversation()
{
    m_transcript.newConversation();
    m_live.clearTodos();
    m_services.resetOnDeviceConversation();
}

std::optional<QString> AgentRun::openProject()
{
    const QString root = currentProjectRootPath();
    const std::optional<QString> activated = ConversationSettings::activateDefaultVenv(root);
    setActiveEnv(ConversationSettings::activeVenvName(root));
    return activated;
}

