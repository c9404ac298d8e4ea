#pragma once

#include "conversation-model/AgentFeeling.h"
#include "runtime/ConversationDispatcher.h"
#include "conversation-model/PageRender.h"
#include "conversation-model/SideChannelScan.h"
#include "conversation-model/StreamMarkers.h"
#include "conversation-model/TranscriptModel.h"
#include "conversation-model/Turn.h"
#include "runtime/ApprovalRequest.h"
#include "runtime/AskRequest.h"
#include "runtime/ConsoleReply.h"
#include "runtime/ProjectFormRequest.h"
#include "runtime/ShotRequest.h"
#include "runtime/SuggestedAction.h"
#include "runtime/TodoItem.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

struct ConversationServices;

// The running side of a conversation: it sends each accepted line to the
// console interpreter, shows the reply in the transcript, and while the
// agent works it watches the project's side channel (a pass every 140 ms)
// for the live reply, reasoning, tokens, to-dos, image verb and the agent's
// approval, question, screenshot and project-form requests. It is the only
// writer of everything it publishes; the screen answers the agent through
// its operations.
class AgentRun : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isStreamingRun READ isStreamingRun NOTIFY isStreamingRunChanged)
    Q_PROPERTY(std::optional<QDateTime> runStartedAt READ runStartedAt NOTIFY runStartedAtChanged)
    Q_PROPERTY(qint64 runTokens READ runTokens NOTIFY runTokensChanged)
    Q_PROPERTY(QString liveText READ liveText NOTIFY liveTextChanged)
    Q_PROPERTY(QString liveThinking READ liveThinking NOTIFY liveThinkingChanged)
    Q_PROPERTY(std::optional<QString> pipelinePhase READ pipelinePhase NOTIFY pipelinePhaseChanged)
    Q_PROPERTY(std::optional<QString> imageGenVerb READ imageGenVerb NOTIFY imageGenVerbChanged)
    Q_PROPERTY(std::optional<AgentFeeling> agentFeeling READ agentFeeling NOTIFY agentFeelingChanged)
    Q_PROPERTY(std::optional<ApprovalRequest> pendingApproval READ pendingApproval NOTIFY pendingApprovalChanged)
    Q_PROPERTY(std::optional<AskRequest> pendingQuestion READ pendingQuestion NOTIFY pendingQuestionChanged)
    Q_PROPERTY(
        std::optional<ProjectFormRequest> pendingProjectForm READ pendingProjectForm NOTIFY pendingProjectFormChanged)
    Q_PROPERTY(QList<TodoItem> todos READ todos NOTIFY todosChanged)
    Q_PROPERTY(QList<SuggestedAction> suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(std::optional<QString> activeEnv READ activeEnv NOTIFY activeEnvChanged)
    Q_PROPERTY(std::optional<QUrl> shareURL READ shareURL NOTIFY shareURLChanged)

public:
    static constexpr int PollPeriodMs = 140;
    // How long an agent request may go on after Stop asked it through the
    // cancel flag before its runtime is interrupted.
    static constexpr int CancelFlagGraceMs = 4000;
    // How long a line may go on after its runtime was interrupted before the
    // runtime is ended.
    static constexpr int StopGraceMs = 5000;
    static constexpr auto NotStoppedAtStep = "⏹ The agent did not stop at its next step; interrupted.";
    static constexpr auto RuntimeEnded = "⏹ The agent runtime did not stop within 5 seconds, so it was ended.";

    AgentRun(ConversationServices &services, TranscriptModel &transcript, QObject *parent = nullptr);
    ~AgentRun() override;

    bool isRunning() const { return m_isRunning; }
    bool isStreamingRun() const { return m_isStreamingRun; }
    std::optional<QDateTime> runStartedAt() const { return m_runStartedAt; }
    qint64 runTokens() const { return m_runTokens; }
    QString liveText() const { return m_liveText; }
    QString liveThinking() const { return m_liveThinking; }
    std::optional<QString> pipelinePhase() const { return m_pipelinePhase; }
    std::optional<QString> imageGenVerb() const { return m_imageGenVerb; }
    std::optional<AgentFeeling> agentFeeling() const { return m_agentFeeling; }
    std::optional<ApprovalRequest> pendingApproval() const { return m_pendingApproval; }
    std::optional<AskRequest> pendingQuestion() const { return m_pendingQuestion; }
    std::optional<ProjectFormRequest> pendingProjectForm() const { return m_pendingProjectForm; }
    QList<TodoItem> todos() const { return m_todos; }
    QList<SuggestedAction> suggestions() const { return m_suggestions; }
    std::optional<QString> activeEnv() const { return m_activeEnv; }
    std::optional<QUrl> shareURL() const { return m_shareURL; }

    // The tail of the last agent reply (context for the inline completion).
    QString lastAgentReply() const { return m_lastAgentReply; }
    qint64 runTokenBaseline() const { return m_runTokenBaseline; }
    std::optional<QString> handledApprovalID() const { return m_handledApprovalID; }
    std::optional<QString> handledAskID() const { return m_handledAskID; }
    std::optional<QString> handledShotID() const { return m_handledShotID; }
    std::optional<QString> handledFormID() const { return m_handledFormID; }
    QSet<QString> saidThisRun() const { return m_saidThisRun; }
    bool renderInProgress() const { return m_renderInProgress; }
    bool isPolling() const { return m_pollTimer.isActive(); }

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

    // --- answers to the agent ---
    static QString approvalLabel(const ApprovalRequest &request);
    // These return false when the answer file could not be written: the
    // request then stays pending and the user is told it was not delivered.
    bool answerApproval(bool allow);
    bool answerQuestion(const QString &text);
    bool answerQuestionItems(const QStringList &answers);
    // The new-project form was submitted or cancelled.
    void closeProjectForm();

    // --- to-dos ---
    // A to-do file of an ordinary size is read at once; a larger one on a
    // worker, the list following when it is parsed.
    void reloadTodos();
    static constexpr qint64 InlineTodoReadBytes = 256 * 1024;
    void clearTodos();
    void clearCompletedTodos();

    // Saves the conversation and starts an empty one: no to-dos, and the
    // on-device model forgets its own conversation too.
    void startNewConversation();

    // The share sheet was shown.
    void clearShareURL();

    // The run side of a newly opened project: its default Python environment
    // activated when it has one (the name, so the caller can say so), to-dos
    // and live text cleared.
    std::optional<QString> openProject();

    // A project's side channel is being read for an agent request that just
    // reached the runtime: the live state starts afresh and the polls begin.
    void beginAgentRun(const AgentRunStart &start);
    // One pass over the side channel, read on this thread (tests).
    void pass();
    // One pass as the polls run it: the files are read on a worker and the
    // result is applied here. False when the previous pass was still reading
    // (this one then skips).
    QCoro::Task<bool> passInBackground();
    QCoro::Task<> reloadTodosOf(QString root);
    // The benchmark drives the passes itself.
    void setPollPeriodMs(int ms) { m_pollTimer.setInterval(ms); }

    // The feeling the avatar shows now.
    AgentFeeling::Mood avatarMood() const;

signals:
    void isRunningChanged();
    void isStreamingRunChanged();
    void runStartedAtChanged();
    void runTokensChanged();
    void liveTextChanged();
    void liveThinkingChanged();
    void pipelinePhaseChanged();
    void imageGenVerbChanged();
    void agentFeelingChanged();
    void pendingApprovalChanged();
    void pendingQuestionChanged();
    void pendingProjectFormChanged();
    void todosChanged();
    void suggestionsChanged();
    void activeEnvChanged();
    void shareURLChanged();
    // An agent request reached the runtime (queued notes of an earlier run are gone).
    void agentRunStarted();
    // A line's reply has been shown and the conversation is idle again.
    void turnFinished();

private:
    QCoro::Task<> runTurn(Turn turn);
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
    void endLiveState();
    // How many turns the first look of a run waits at most for the screen's put-off work.
    static constexpr int FirstLookSettlingTurns = 8;
    void firstLookWhenSettled(int turnsLeft);
    void stopPolling();
    void setRunning(bool running);
    void notifyTurnFinished(const Turn &turn, const ConsoleReply &reply);
    // Interrupts the runtime of the given line when it still runs, and ends
    // it when the interrupt is not answered either.
    void interruptRuntime(quint64 turn);
    void appendVoiceTranscript(const QString &userText, const QString &reply);

    QCoro::Task<> reloadTodosInBackground();
    void apply(SideChannelScan scan);
    void applyStream(const SideChannelScan &scan);
    void applyApproval(const SideChannelScan::Found<ApprovalRequest> &found);
    void applyQuestion(const SideChannelScan::Found<AskRequest> &found);
    void applyShotRequest(const SideChannelScan::Found<ShotRequest> &found);
    // The completion of a page rendering: writes the PNG (no script) and
    // shot_result.json into the project the request came from, then frees
    // the run for the next request (when it still exists).
    static void writeShotResult(const PageRenderOutcome &outcome, const ShotRequest &request, const QString &root,
                                QPointer<AgentRun> run);

    void setStreamingRun(bool streaming);
    void setRunStartedAt(const std::optional<QDateTime> &at);
    void setRunTokens(qint64 tokens);
    void setLiveText(const QString &text);
    void setLiveThinking(const QString &text);
    void setPipelinePhase(const std::optional<QString> &phase); // always signals
    void setImageGenVerb(const std::optional<QString> &verb);
    void setAgentFeeling(const std::optional<AgentFeeling> &feeling); // always signals
    void setPendingApproval(const std::optional<ApprovalRequest> &request);
    void setPendingQuestion(const std::optional<AskRequest> &request);
    void setPendingProjectForm(const std::optional<ProjectFormRequest> &request);
    void setTodos(const QList<TodoItem> &todos);
    void setSuggestions(const QList<SuggestedAction> &suggestions);
    void setActiveEnv(const std::optional<QString> &env);
    void setShareURL(const std::optional<QUrl> &url);

    ConversationServices &m_services;
    TranscriptModel &m_transcript;
    ConversationDispatcher::Handle m_dispatcher;

    bool m_isRunning = false;
    bool m_isStreamingRun = false;
    std::optional<QDateTime> m_runStartedAt;
    qint64 m_runTokens = 0;
    QString m_liveText;
    QString m_liveThinking;
    std::optional<QString> m_pipelinePhase;
    std::optional<QString> m_imageGenVerb;
    std::optional<AgentFeeling> m_agentFeeling;
    std::optional<ApprovalRequest> m_pendingApproval;
    std::optional<AskRequest> m_pendingQuestion;
    std::optional<ProjectFormRequest> m_pendingProjectForm;
    QList<TodoItem> m_todos;
    QList<SuggestedAction> m_suggestions;
    std::optional<QString> m_activeEnv;
    std::optional<QUrl> m_shareURL;

    QString m_lastAgentReply;
    QList<SuggestedAction> m_lastActions;
    qint64 m_runTokenBaseline = 0;
    std::optional<QString> m_handledApprovalID;
    std::optional<QString> m_handledAskID;
    std::optional<QString> m_handledShotID;
    std::optional<QString> m_handledFormID;
    QSet<QString> m_saidThisRun;
    // Real time when the running agent request started: request files older
    // than this are left from an earlier run.
    QDateTime m_runFreshSince;
    bool m_renderInProgress = false;

    QTimer m_pollTimer;
    // Counts the lines run; a stop's grace period belongs to one of them.
    quint64 m_turnNumber = 0;
    // The line a stop was asked for (its grace periods are under way).
    quint64 m_stoppingTurn = 0;
    int m_cancelFlagGraceMs = CancelFlagGraceMs;
    bool m_scanInFlight = false;
    // Counts the lists set; a to-do file read on a worker is applied only
    // when no list was set while it was read.
    quint64 m_todoLists = 0;
    // Counts agent requests; a scan of an earlier one is not applied.
    quint64 m_runGeneration = 0;
    // What the passes read so far; a pass on the worker takes it along and
    // hands it back with its result.
    SideChannelScan::Memory m_sideChannelMemory;
};
