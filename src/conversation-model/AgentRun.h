#pragma once

#include "runtime/ConversationDispatcher.h"
#include "conversation-model/TranscriptModel.h"
#include "conversation-model/Turn.h"
#include "runtime/ConsoleReply.h"
#include "runtime/SuggestedAction.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

struct ConversationServices;
class LiveRun;

// The turn side of a conversation: it sends each accepted line to the
// console interpreter, applies the reply's effects, shows the reply in the
// transcript, notifies of its end and keeps the voice transcript; it starts
// and ends the live run of an agent request the line makes. It is the only
// writer of everything it publishes.
class AgentRun : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QList<SuggestedAction> suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(std::optional<QString> activeEnv READ activeEnv NOTIFY activeEnvChanged)
    Q_PROPERTY(std::optional<QUrl> shareURL READ shareURL NOTIFY shareURLChanged)

public:
    // How long an agent request may go on after Stop asked it through the
    // cancel flag before its runtime is interrupted.
    static constexpr int CancelFlagGraceMs = 4000;
    // How long a line may go on after its runtime was interrupted before the
    // runtime is ended.
    static constexpr int StopGraceMs = 5000;
    static constexpr auto NotStoppedAtStep = "⏹ The agent did not stop at its next step; interrupted.";
    static constexpr auto RuntimeEnded = "⏹ The agent runtime did not stop within 5 seconds, so it was ended.";

    AgentRun(ConversationServices &services, TranscriptModel &transcript, LiveRun &live, QObject *parent = nullptr);
    ~AgentRun() override;

    bool isRunning() const { return m_isRunning; }
    QList<SuggestedAction> suggestions() const { return m_suggestions; }
    std::optional<QString> activeEnv() const { return m_activeEnv; }
    std::optional<QUrl> shareURL() const { return m_shareURL; }

    // The tail of the last agent reply (context for the inline completion).
    QString lastAgentReply() const { return m_lastAgentReply; }

    // The conversation's interpreter, made once; the same one on every call
    // (none when the services make none).
    ConversationDispatcher *resolveDispatcher();

    // Runs one accepted line: marks the conversation running, sends the line
    // with a fresh snapshot, and shows the reply in the conversation the line
    // belongs to (a switch of project or conversation meanwhile never mixes
    // them).
    void start(const Turn &turn);
    // Ends a console command that never ends by itself and asks a streaming
    // run to stop (creates .vantle/cancel.flag), which the runtime honours at
    // its next step. An agent request still going the cancel-flag grace
    // later has its runtime interrupted (at once for a line that is no
    // agent request); a line still running StopGraceMs after the interrupt
    // has its runtime ended. The transcript says so each time. False when
    // no streaming run is going or the file could not be made.
    bool stop();
    // Tests shorten the wait for the runtime to honour the cancel flag.
    void setCancelFlagGraceMs(int ms) { m_cancelFlagGraceMs = ms; }

    // Saves the conversation and starts an empty one: no to-dos, and the
    // on-device model forgets its own conversation too.
    void startNewConversation();

    // The share sheet was shown.
    void clearShareURL();

    // The turn side of a newly opened project: its default Python
    // environment activated when it has one (the name, so the caller can say
    // so).
    std::optional<QString> openProject();

signals:
    void isRunningChanged();
    void suggestionsChanged();
    void activeEnvChanged();
    void shareURLChanged();
    // A line's reply has been shown and the conversation is idle again.
    void turnFinished();

private:
    QCoro::Task<> runTurn(Turn turn);
    // The console announced an agent request of the running line.
    void agentRequestStarted(const AgentRunStart &start);
    // The lines a reply left in a conversation that is not the one on screen.
    struct ShownReply
    {
        bool showing = true;
        QList<TerminalLine> elsewhere;
    };
    // What a reply reads as: each card's plain text, the speech of the whole
    // and the lengths of both. Worked out on a worker thread: for a reply of
    // megabytes it held the window for seconds.
    struct ReplyTexts
    {
        QStringList plain; // of each part; empty for parts other than cards
        QString spoken; // what is said of the whole reply
        qsizetype speakableChars = 0;
        qsizetype plainChars = 0;
    };
    static ReplyTexts replyTexts(const QList<ReplyPart> &parts,
                                 const std::function<QString(const QString &)> &speakable,
                                 const std::function<QString(const QString &)> &speakableFromHTML);
    ShownReply showReply(const ConsoleReply &reply, const ReplyTexts &texts, const Turn &turn,
                         const TranscriptModel::Owner &owner);
    void endTurn(const ShownReply &shown, const ConsoleReply &reply, const Turn &turn,
                 const TranscriptModel::Owner &owner);
    void setRunning(bool running);
    // Whether the end of a line is worth a notification, from what its reply says happened.
    static bool notifiesOfEnd(const Turn &turn, const ConsoleReply &reply);
    void notifyTurnFinished(const Turn &turn, const ConsoleReply &reply);
    // Interrupts the runtime of the given line when it still runs, and ends
    // it when the interrupt is not answered either.
    void interruptRuntime(quint64 turn);
    void appendVoiceTranscript(const QString &userText, const QString &reply);

    void setSuggestions(const QList<SuggestedAction> &suggestions);
    void setActiveEnv(const std::optional<QString> &env);
    void setShareURL(const std::optional<QUrl> &url);

    ConversationServices &m_services;
    TranscriptModel &m_transcript;
    LiveRun &m_live;
    ConversationDispatcher::Handle m_dispatcher;

    bool m_isRunning = false;
    QList<SuggestedAction> m_suggestions;
    std::optional<QString> m_activeEnv;
    std::optional<QUrl> m_shareURL;

    QString m_lastAgentReply;
    QList<SuggestedAction> m_lastActions;

    // Counts the lines run; a stop's grace period belongs to one of them.
    quint64 m_turnNumber = 0;
    // The line a stop was asked for (its grace periods are under way).
    quint64 m_stoppingTurn = 0;
    int m_cancelFlagGraceMs = CancelFlagGraceMs;
};
