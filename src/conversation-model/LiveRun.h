#pragma once

#include "conversation-model/AgentFeeling.h"
#include "conversation-model/PageRender.h"
#include "conversation-model/SideChannelScan.h"
#include "conversation-model/StreamMarkers.h"
#include "runtime/ApprovalRequest.h"
#include "runtime/AskRequest.h"
#include "runtime/ConsoleRequest.h"
#include "runtime/ProjectFormRequest.h"
#include "runtime/ShotRequest.h"
#include "runtime/TodoItem.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <optional>

struct ConversationServices;
class TranscriptModel;

// The live side of an agent request: while the agent works it watches the
// project's side channel (a pass every 140 ms) for the live reply,
// reasoning, tokens, phase, feeling, to-dos and image verb, and for the
// agent's approval, question, screenshot and project-form requests. It is
// the only writer of everything it publishes; the screen answers the agent
// through its operations.
class LiveRun : public QObject
{
    Q_OBJECT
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

public:
    static constexpr int PollPeriodMs = 140;

    LiveRun(ConversationServices &services, TranscriptModel &transcript, QObject *parent = nullptr);
    ~LiveRun() override;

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

    qint64 runTokenBaseline() const { return m_runTokenBaseline; }
    std::optional<QString> handledApprovalID() const { return m_handledApprovalID; }
    std::optional<QString> handledAskID() const { return m_handledAskID; }
    std::optional<QString> handledShotID() const { return m_handledShotID; }
    std::optional<QString> handledFormID() const { return m_handledFormID; }
    QSet<QString> saidThisRun() const { return m_saidThisRun; }
    bool renderInProgress() const { return m_renderInProgress; }
    bool isPolling() const { return m_pollTimer.isActive(); }

    // --- the live state of an agent request ---
    // A project's side channel is being read for an agent request that just
    // reached the runtime: the live state starts afresh and the polls begin.
    void beginAgentRun(const AgentRunStart &start);
    // The request's reply came back: the polls stop and the live state is
    // cleared (a scan still under way is not applied).
    void endAgentRun();
    // One pass over the side channel, read on this thread (tests).
    void pass();
    // One pass as the polls run it: the files are read on a worker and the
    // result is applied here. False when the previous pass was still reading
    // (this one then skips).
    QCoro::Task<bool> passInBackground();
    // The benchmark drives the passes itself.
    void setPollPeriodMs(int ms) { m_pollTimer.setInterval(ms); }
    // Another project was opened: its to-dos are read afresh, no live text stays.
    void openProject();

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
    // The list as the agent left it in the given project, read on a worker
    // (nothing when that project is no longer the open one).
    QCoro::Task<> reloadTodosOf(QString root);
    void clearTodos();
    void clearCompletedTodos();

    // The feeling the avatar shows now, while a line runs or not.
    AgentFeeling::Mood avatarMood(bool lineRunning) const;

signals:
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
    // An agent request reached the runtime (queued notes of an earlier run are gone).
    void agentRunStarted();

private:
    // How many turns the first look of a run waits at most for the screen's put-off work.
    static constexpr int FirstLookSettlingTurns = 8;
    void firstLookWhenSettled(int turnsLeft);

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
                                QPointer<LiveRun> run);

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

    ConversationServices &m_services;
    TranscriptModel &m_transcript;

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
