#pragma once

#include "conversation-model/AgentRun.h"
#include "conversation-model/ComposerModel.h"
#include "conversation-model/ConversationServices.h"
#include "conversation-model/LiveRun.h"
#include "conversation-model/SpokenNotices.h"
#include "conversation-model/TranscriptModel.h"

#include <QObject>

#include <functional>

class LaterPass;

// The conversation of one agent console as the screen sees it: the
// transcript, the composer, the turn (agent run) and its live run, each the
// only writer of what it publishes. This object owns the four and the
// services they share, and
// only forwards: reads, signals and operations go straight to the part that
// owns them.
class TerminalViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<TerminalLine> lines READ lines NOTIFY linesChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(QList<PromptAttachment> attachments READ attachments WRITE setAttachments NOTIFY attachmentsChanged)
    Q_PROPERTY(QList<ImageAttachment> imageAttachments READ imageAttachments WRITE setImageAttachments NOTIFY
                   imageAttachmentsChanged)
    Q_PROPERTY(QString ghostText READ ghostText NOTIFY ghostTextChanged)
    Q_PROPERTY(QStringList queuedMessages READ queuedMessages NOTIFY queuedMessagesChanged)
    Q_PROPERTY(std::optional<QString> activeEnv READ activeEnv NOTIFY activeEnvChanged)
    Q_PROPERTY(std::optional<QUrl> shareURL READ shareURL NOTIFY shareURLChanged)
    Q_PROPERTY(QList<SuggestedAction> suggestions READ suggestions NOTIFY suggestionsChanged)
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

public:
    static constexpr int MaxAttachmentChars = ComposerModel::MaxAttachmentChars;
    static constexpr auto TooManyQueued = ComposerModel::TooManyQueued;
    static constexpr auto Queued = ComposerModel::Queued;
    static constexpr auto NoTextPrefix = ComposerModel::NoTextPrefix;
    static constexpr auto NoTextSuffix = ComposerModel::NoTextSuffix;

    explicit TerminalViewModel(ConversationServices services, QObject *parent = nullptr);
    // The same with the interpreter factory given apart.
    TerminalViewModel(ConversationDispatcher::Factory factory, ConversationServices services,
                      QObject *parent = nullptr);
    ~TerminalViewModel() override;

    TranscriptModel &transcript() { return m_transcript; }
    ComposerModel &composer() { return m_composer; }
    AgentRun &agentRun() { return m_run; }
    LiveRun &liveRun() { return m_live; }
    ConversationServices &services() { return m_services; }
    SettingsStore &settings() const { return *m_services.settings; }
    AppRouter &router() const { return *m_services.router; }
    // The window's queue of put-off work, which the screen's views share.
    LaterPass &later() const { return *m_services.later; }

    // --- forwarded reads ---
    QList<TerminalLine> lines() const { return m_transcript.lines(); }
    QUuid conversationID() const { return m_transcript.conversationID(); }
    QDateTime conversationCreatedAt() const { return m_transcript.conversationCreatedAt(); }
    QString inputText() const { return m_composer.inputText(); }
    QList<PromptAttachment> attachments() const { return m_composer.attachments(); }
    QList<ImageAttachment> imageAttachments() const { return m_composer.imageAttachments(); }
    QList<PendingAttachment> pendingAttachments() const { return m_composer.pendingAttachments(); }
    QString ghostText() const { return m_composer.ghostText(); }
    QStringList queuedMessages() const { return m_composer.queuedMessages(); }
    QString lastActionLabel() const { return m_composer.lastActionLabel(); }
    std::optional<QString> activeEnv() const { return m_run.activeEnv(); }
    std::optional<QUrl> shareURL() const { return m_run.shareURL(); }
    QList<SuggestedAction> suggestions() const { return m_run.suggestions(); }
    bool isRunning() const { return m_run.isRunning(); }
    bool isStreamingRun() const { return m_live.isStreamingRun(); }
    std::optional<QDateTime> runStartedAt() const { return m_live.runStartedAt(); }
    qint64 runTokens() const { return m_live.runTokens(); }
    QString liveText() const { return m_live.liveText(); }
    QString liveThinking() const { return m_live.liveThinking(); }
    std::optional<QString> pipelinePhase() const { return m_live.pipelinePhase(); }
    std::optional<QString> imageGenVerb() const { return m_live.imageGenVerb(); }
    std::optional<AgentFeeling> agentFeeling() const { return m_live.agentFeeling(); }
    std::optional<ApprovalRequest> pendingApproval() const { return m_live.pendingApproval(); }
    std::optional<AskRequest> pendingQuestion() const { return m_live.pendingQuestion(); }
    std::optional<ProjectFormRequest> pendingProjectForm() const { return m_live.pendingProjectForm(); }
    QList<TodoItem> todos() const { return m_live.todos(); }
    QString lastAgentReply() const { return m_run.lastAgentReply(); }
    bool renderInProgress() const { return m_live.renderInProgress(); }

    // --- forwarded operations ---
    void setInputText(const QString &text) { m_composer.setInputText(text); }
    void setAttachments(const QList<PromptAttachment> &attachments) { m_composer.setAttachments(attachments); }
    void setImageAttachments(const QList<ImageAttachment> &images) { m_composer.setImageAttachments(images); }
    bool canSend() const { return m_composer.canSend(); }
    void runAction(const QString &payload) { m_composer.runAction(payload); }
    void attachFile(const QUrl &url) { m_composer.attachFile(url); }
    QStringList saveImageUploads() { return m_composer.saveImageUploads(); }
    void queueInboxMessage(const QString &text) { m_composer.queueInboxMessage(text); }
    void clearInbox() { m_composer.clearInbox(); }
    void updateGhostText() { m_composer.updateGhostText(); }
    void acceptGhostText() { m_composer.acceptGhostText(); }
    void appendLine(const QString &text, TerminalLine::Style style) { m_transcript.appendLine(text, style); }
    void saveConversation() { m_transcript.save(); }
    static QString approvalLabel(const ApprovalRequest &request) { return LiveRun::approvalLabel(request); }
    bool answerApproval(bool allow) { return m_live.answerApproval(allow); }
    bool answerQuestion(const QString &text) { return m_live.answerQuestion(text); }
    bool answerQuestionItems(const QStringList &answers) { return m_live.answerQuestionItems(answers); }
    void closeProjectForm() { m_live.closeProjectForm(); }
    void clearShareURL() { m_run.clearShareURL(); }
    bool stop() { return m_run.stop(); }
    void reloadTodos() { m_live.reloadTodos(); }
    void clearTodos() { m_live.clearTodos(); }
    void clearCompletedTodos() { m_live.clearCompletedTodos(); }
    ConversationDispatcher *resolveDispatcher() { return m_run.resolveDispatcher(); }

    void newConversation() { m_run.startNewConversation(); }
    void continueConversation(const SavedConversation &saved) { m_transcript.continueConversation(saved); }
    // The reaction to a project change (connected at construction): the
    // transcript of the project is in place, and projectOpened said, once its
    // saved conversations have been read off the window thread.
    QCoro::Task<> onProjectChanged(QUrl root);

    // --- derived values ---
    bool hasActivity() const;
    AgentFeeling::Mood avatarMood() const { return m_live.avatarMood(m_run.isRunning()); }

    // --- tests ---
    void setClockForTesting(std::function<QDateTime()> clock);
    ConversationServices &servicesForTesting() { return m_services; }
    QDateTime now() const { return m_services.now(); }

signals:
    // A newly opened project's transcript is in place (today's chat resumed or a fresh one).
    void projectOpened();
    void linesChanged();
    void inputTextChanged();
    void attachmentsChanged();
    void imageAttachmentsChanged();
    void pendingAttachmentsChanged();
    void ghostTextChanged();
    void queuedMessagesChanged();
    void activeEnvChanged();
    void shareURLChanged();
    void suggestionsChanged();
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

private:
    void forwardSignals();

    ConversationServices m_services;
    TranscriptModel m_transcript;
    LiveRun m_live;
    AgentRun m_run;
    ComposerModel m_composer;
    SpokenNotices m_notices;
};
