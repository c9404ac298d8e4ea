#include "conversation-model/TurnRunner.h"

#include "conversation-model/ConversationSettings.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/ProjectFiles.h"
#include "conversation-model/SideChannel.h"
#include "conversation-model/SideChannelPoller.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-model/TurnOutput.h"
#include "core/AppLog.h"
#include "core/ProjectRoot.h"

#include <QDebug>
#include <QLocale>

namespace {

// The conversation a turn belongs to, as it was when the turn started.
struct Belonging
{
    QString root;
    QUuid conversationID;
    QDateTime createdAt;
    QList<TerminalLine> lines;
};

} // namespace

// Kept as a friend-visible helper of the model: the steps that touch its fields.
class TurnSteps
{
public:
    static void startAgentRun(TerminalViewModel &model)
    {
        model.setLiveText(QString());
        model.setLiveThinking(QString());
        model.setPipelinePhase(std::nullopt);
        model.setPendingApproval(std::nullopt);
        model.m_handledApprovalID.reset();
        model.m_handledShotID.reset();
        model.setImageGenVerb(std::nullopt);
        model.setPendingQuestion(std::nullopt);
        model.m_handledAskID.reset();
        model.setAgentFeeling(std::nullopt);
        model.setSuggestions({});
        model.m_saidThisRun.clear();
        model.m_services.resetSpontaneousSpacing();
        model.clearInbox();
        model.setStreamingRun(true);
        model.setRunStartedAt(model.now());
        // Request files written before this moment belong to an earlier run.
        model.m_runFreshSince = QDateTime::currentDateTimeUtc();
        model.m_runTokenBaseline = SideChannel::readLiveUsageTotal(ProjectFiles::current());
        model.setRunTokens(0);
    }

    static void clearSideChannel()
    {
        for (const QString &file : SideChannel::perTurnFiles())
            ProjectFiles::current().remove(file);
        // A stop request left over from an earlier run would end this one at once.
        ProjectFiles::current().remove(QString::fromLatin1(SideChannel::CancelFlag));
    }

    static void endLiveState(TerminalViewModel &model)
    {
        model.setLiveText(QString());
        model.setLiveThinking(QString());
        model.setPipelinePhase(std::nullopt);
        model.setStreamingRun(false);
        model.setRunStartedAt(std::nullopt);
        model.setImageGenVerb(std::nullopt);
        model.setPendingApproval(std::nullopt);
    }

    static Belonging belonging(const TerminalViewModel &model)
    {
        return {currentProjectRootPath(), model.m_conversationID, model.m_conversationCreatedAt, model.m_lines};
    }

    static bool stillShowing(const TerminalViewModel &model, const Belonging &turn)
    {
        return model.m_conversationID == turn.conversationID && currentProjectRootPath() == turn.root;
    }

    static void setShareURL(TerminalViewModel &model, const QUrl &url) { model.setShareURL(url); }
    static void append(TerminalViewModel &model, const TerminalLine &line) { model.appendTerminalLine(line); }
    static void setActiveEnv(TerminalViewModel &model, const std::optional<QString> &env) { model.setActiveEnv(env); }
    static void setSuggestions(TerminalViewModel &model, const QList<SuggestedAction> &actions)
    {
        model.setSuggestions(actions);
    }
    static void setLastAgentReply(TerminalViewModel &model, const QString &reply) { model.m_lastAgentReply = reply; }
    static ConversationServices &services(TerminalViewModel &model) { return model.m_services; }
};

QCoro::Task<> TurnRunner::run(QPointer<TerminalViewModel> model, Turn turn)
{
    if (!model)
        co_return;
    ConversationDispatcher *dispatcher = model->resolveDispatcher();
    const Belonging belongs = TurnSteps::belonging(*model);

    QPointer<SideChannelPoller> poller;
    if (turn.watchSideChannel) {
        TurnSteps::startAgentRun(*model);
        TurnSteps::clearSideChannel();
        poller = new SideChannelPoller(model.data());
        poller->start();
    }

    const QString output = co_await dispatcher->run(turn.command);
    if (poller) {
        poller->cancel();
        poller->deleteLater();
    }
    if (!model)
        co_return;

    TurnSteps::endLiveState(*model);
    if (TurnOutput::isClearScreen(output)) {
        model->saveConversation();
        model->newConversation();
        model->setRunning(false);
        co_return;
    }
    TurnSteps::setActiveEnv(*model, ConversationSettings::activeVenvName(currentProjectRootPath()));

    // The answer goes to the conversation the turn belongs to.
    const bool showing = TurnSteps::stillShowing(*model, belongs);
    QList<TerminalLine> elsewhere = belongs.lines;
    const auto add = [&](const TerminalLine &line) {
        if (showing)
            TurnSteps::append(*model, line);
        else
            elsewhere.append(line);
    };

    ConversationServices &services = TurnSteps::services(*model);
    QStringList plainRecords;
    QStringList speakables;
    for (const QString &record : TurnOutput::records(output)) {
        if (record.startsWith(QLatin1String(TurnOutput::HtmlMarker))) {
            const QString page = record.mid(int(qstrlen(TurnOutput::HtmlMarker)));
            add(TerminalLine::make(TurnOutput::plainTextFromHTML(page), TerminalLine::Style::plain, page));
            speakables.append(services.speakableTextFromHTML(page));
        } else if (record.startsWith(QLatin1String(TurnOutput::ShareMarker))) {
            const QString path = record.mid(int(qstrlen(TurnOutput::ShareMarker))).trimmed();
            if (!path.isEmpty() && showing)
                TurnSteps::setShareURL(*model, QUrl::fromLocalFile(path));
        } else if (record.startsWith(QLatin1String(TurnOutput::ImageMarker))) {
            const QString path = record.mid(int(qstrlen(TurnOutput::ImageMarker))).trimmed();
            if (!path.isEmpty())
                add(TerminalLine::make(path, TerminalLine::Style::plain, std::nullopt,
                                       QUrl::fromLocalFile(belongs.root + u'/' + path)));
        } else if (!record.isEmpty()) {
            if (showing)
                model->appendLine(record, TerminalLine::Style::plain);
            else
                elsewhere.append(TerminalLine::make(record, TerminalLine::Style::plain));
            plainRecords.append(record);
            speakables.append(services.speakableText(record));
        }
    }
    const QString reply = plainRecords.join(u'\n').trimmed();
    model->clearInbox();

    const QList<SuggestedAction> actions = co_await dispatcher->lastActions();
    if (!model)
        co_return;
    TurnSteps::setSuggestions(*model, actions);
    appendVoiceTranscript(*model, turn.userText, reply);
    TurnSteps::setLastAgentReply(*model, reply.right(400));

    const bool agentRan = co_await dispatcher->lastRunWasAgent();
    if (!model)
        co_return;
    qInfo().noquote() << QStringLiteral("🗣 turn end: agentRun=%1 speakable=%2 chars")
                             .arg(agentRan ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(speakables.join(QString()).size());
    if (agentRan)
        services.speak(services.speakableText(speakables.join(u' ').trimmed()), false);
    appLog(QStringLiteral("⏹ turn end: output=%1 chars").arg(output.size()));
    model->setRunning(false);
    if (showing)
        model->saveConversation();
    else if (!elsewhere.isEmpty())
        ConversationStore::shared().save(belongs.conversationID, belongs.createdAt, elsewhere, belongs.root);
    if (turn.notifyWhenDone)
        notifyTurnFinished(*model, turn.command, turn.label, output);
}

void TurnRunner::notifyTurnFinished(TerminalViewModel &model, const QString &command, const QString &label,
                                    const QString &output)
{
    ConversationServices &services = TurnSteps::services(model);
    if (services.isApplicationActive())
        return;
    const QString lower = output.toLower();
    const bool failed = lower.contains(QLatin1String("api error")) || lower.contains(QLatin1String("api call failed"))
                        || lower.contains(QLatin1String("build failed")) || lower.contains(QStringLiteral("✗"));
    if (failed) {
        services.postNotification(QStringLiteral("⚠️ Agent stopped on an error"),
                                  QStringLiteral("“") + label + QStringLiteral("” hit a problem — tap to check."));
        return;
    }
    QString title = QStringLiteral("✅ Agent finished");
    if (command.startsWith(QLatin1String("/build")))
        title = QStringLiteral("🔨 Build finished");
    else if (command.startsWith(QLatin1String("/test")))
        title = QStringLiteral("🧪 Tests finished");
    else if (command.startsWith(QLatin1String("loop ")))
        title = QStringLiteral("🔁 Loop finished");
    services.postNotification(title, QStringLiteral("Done with “") + label + QStringLiteral("”. Tap to see the result."));
}

void TurnRunner::appendVoiceTranscript(TerminalViewModel &model, const QString &userText, const QString &reply)
{
    Q_UNUSED(model)
    if (!ConversationSettings::voiceOnlyOutput())
        return;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // Short date and the time with seconds (the long time form without its zone).
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    QString entry = QStringLiteral("\n## ") + locale.toString(now.date(), QLocale::ShortFormat) + u' '
                    + locale.toString(now.time(), timeFormat.trimmed()) + QStringLiteral("\n\n**You:** ")
                    + userText + QStringLiteral("\n\n");
    if (!reply.isEmpty())
        entry += QStringLiteral("**") + ConversationSettings::avatarStyleDisplayName(ConversationSettings::avatarStyle())
                 + QStringLiteral(":** ") + reply + u'\n';
    const ProjectFiles files = ProjectFiles::current();
    const QString name = QString::fromLatin1(SideChannel::VoiceTranscript);
    if (files.append(name, entry.toUtf8()))
        return;
    if (!files.exists(name))
        files.write(name, QStringLiteral("# Voice session transcript\n").toUtf8() + entry.toUtf8());
}
