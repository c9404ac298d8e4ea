#pragma once

#include "conversation-model/AgentFeeling.h"
#include "conversation-model/ApprovalRequest.h"
#include "conversation-model/AskRequest.h"
#include "conversation-model/ConversationDispatcher.h"
#include "conversation-model/ConversationServices.h"
#include "conversation-model/ImageAttachment.h"
#include "conversation-model/ProjectFormRequest.h"
#include "conversation-model/PromptAttachment.h"
#include "conversation-model/SavedConversation.h"
#include "console/SuggestedAction.h"
#include "conversation-model/TerminalLine.h"
#include "conversation-model/TodoItem.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The conversation model of one agent console: everything the conversation
// screen shows and everything a turn needs, as published properties. The
// screen reads these and ends every user action in one of the operations
// below. Lives on the main thread; owns the console interpreter of its
// conversation (made right after construction, awaited on first use).
class TerminalViewModel : public QObject
{
    Q_OBJECT
    // Conversation and input
    Q_PROPERTY(QList<TerminalLine> lines READ lines NOTIFY linesChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(QList<PromptAttachment> attachments READ attachments WRITE setAttachments NOTIFY attachmentsChanged)
    Q_PROPERTY(QList<ImageAttachment> imageAttachments READ imageAttachments WRITE setImageAttachments NOTIFY
                   imageAttachmentsChanged)
    Q_PROPERTY(QString ghostText READ ghostText NOTIFY ghostTextChanged)
    Q_PROPERTY(QStringList queuedMessages READ queuedMessages NOTIFY queuedMessagesChanged)
    Q_PROPERTY(std::optional<QString> activeEnv READ activeEnv NOTIFY activeEnvChanged)
    Q_PROPERTY(std::optional<QUrl> shareURL READ shareURL WRITE setShareURL NOTIFY shareURLChanged)
    Q_PROPERTY(QList<SuggestedAction> suggestions READ suggestions NOTIFY suggestionsChanged)
    // The running turn
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isStreamingRun READ isStreamingRun NOTIFY isStreamingRunChanged)
    Q_PROPERTY(std::optional<QDateTime> runStartedAt READ runStartedAt NOTIFY runStartedAtChanged)
    Q_PROPERTY(qint64 runTokens READ runTokens NOTIFY runTokensChanged)
    Q_PROPERTY(QString liveText READ liveText NOTIFY liveTextChanged)
    Q_PROPERTY(QString liveThinking READ liveThinking NOTIFY liveThinkingChanged)
    Q_PROPERTY(std::optional<QString> pipelinePhase READ pipelinePhase NOTIFY pipelinePhaseChanged)
    Q_PROPERTY(std::optional<QString> imageGenVerb READ imageGenVerb NOTIFY imageGenVerbChanged)
    Q_PROPERTY(std::optional<AgentFeeling> agentFeeling READ agentFeeling NOTIFY agentFeelingChanged)
    // Agent requests
    Q_PROPERTY(std::optional<ApprovalRequest> pendingApproval READ pendingApproval NOTIFY pendingApprovalChanged)
    Q_PROPERTY(std::optional<AskRequest> pendingQuestion READ pendingQuestion NOTIFY pendingQuestionChanged)
    Q_PROPERTY(std::optional<ProjectFormRequest> pendingProjectForm READ pendingProjectForm WRITE
                   setPendingProjectForm NOTIFY pendingProjectFormChanged)
    Q_PROPERTY(QList<TodoItem> todos READ todos NOTIFY todosChanged)

public:
    static constexpr int MaxAttachmentChars = PromptAttachment::MaxChars;
    static constexpr auto TooManyQueued = "Too many queued messages — hit Stop instead.";
    static constexpr auto Queued = "📨 queued — the agent will read this at its next step";
    static constexpr auto NoTextPrefix = "⚠️ Couldn't extract text from ";
    static constexpr auto NoTextSuffix =
        " — skipped. Supported: text/code, PDF, Word, Excel, PowerPoint, OpenDocument.";

    // The model with the application's console interpreter and services.
    explicit TerminalViewModel(QObject *parent = nullptr);
    // The model with a given interpreter factory and services (tests).
    TerminalViewModel(ConversationDispatcher::Factory factory, ConversationServices services,
                      QObject *parent = nullptr);
    ~TerminalViewModel() override;

    // --- published state ---
    QList<TerminalLine> lines() const { return m_lines; }
    QString inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    QList<PromptAttachment> attachments() const { return m_attachments; }
    void setAttachments(const QList<PromptAttachment> &attachments);
    QList<ImageAttachment> imageAttachments() const { return m_imageAttachments; }
    void setImageAttachments(const QList<ImageAttachment> &images);
    QString ghostText() const { return m_ghostText; }
    QStringList queuedMessages() const { return m_queuedMessages; }
    std::optional<QString> activeEnv() const { return m_activeEnv; }
    std::optional<QUrl> shareURL() const { return m_shareURL; }
    void setShareURL(const std::optional<QUrl> &url);
    QList<SuggestedAction> suggestions() const { return m_suggestions; }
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
    // The new-project form clears the request when it is submitted or cancelled.
    void setPendingProjectForm(const std::optional<ProjectFormRequest> &request);
    QList<TodoItem> todos() const { return m_todos; }

    // --- plain stored values ---
    QUuid conversationID() const { return m_conversationID; }
    QDateTime conversationCreatedAt() const { return m_conversationCreatedAt; }
    QString lastActionLabel() const { return m_lastActionLabel; }
    QString lastAgentReply() const { return m_lastAgentReply; }
    qint64 runTokenBaseline() const { return m_runTokenBaseline; }
    std::optional<QString> handledApprovalID() const { return m_handledApprovalID; }
    std::optional<QString> handledAskID() const { return m_handledAskID; }
    std::optional<QString> handledShotID() const { return m_handledShotID; }
    std::optional<QString> handledFormID() const { return m_handledFormID; }
    QSet<QString> saidThisRun() const { return m_saidThisRun; }

    // --- the interpreter ---
    // The conversation's interpreter, made once; the same one on every call.
    ConversationDispatcher *resolveDispatcher();

    // --- lines and the running flag ---
    // Appends a line with a fresh id; info and error lines are also spoken in voice mode.
    void appendLine(const QString &text, TerminalLine::Style style);
    // Mirrors the value into the shared router's agentRunning.
    void setRunning(bool running);
    // Not running, and some input text (beyond spaces and tabs) or an attachment.
    bool canSend() const;

    // --- sending ---
    // Sends the input (every screen caller passes false): routed, queued during
    // a run, refused without a project, or started as a turn.
    void submit(bool alreadyRouted = false);
    // Starts a suggested action (base64 of its JSON).
    void runAction(const QString &payload);
    // Attaches one picked file to the next request: a picture as an image
    // attachment, anything else by its text (capped at MaxAttachmentChars);
    // a file without text is skipped with an error line, and a second text
    // file of the same name is ignored.
    void attachFile(const QUrl &url);
    // Writes the image attachments for the agent; the project-relative paths of
    // the upload files written.
    QStringList saveImageUploads();
    bool renderInProgress() const { return m_renderInProgress; }

    // --- answers to the agent ---
    static QString approvalLabel(const ApprovalRequest &request);
    // These return false when the answer file could not be written: the request
    // then stays pending and the user is told it was not delivered.
    bool answerApproval(bool allow);
    bool answerQuestion(const QString &text);
    bool answerQuestionItems(const QStringList &answers);
    void queueInboxMessage(const QString &text);
    void clearInbox();
    // Asks a streaming run to stop (creates .vantle/cancel.flag); false when no
    // streaming run is going or the file could not be made.
    bool stop();

    // --- to-dos ---
    void reloadTodos();
    void clearTodos();
    void clearCompletedTodos();

    // --- conversations ---
    void saveConversation();
    void newConversation();
    void continueConversation(const SavedConversation &saved);
    // The reaction to a project change (connected at construction).
    void onProjectChanged(const QUrl &root);

    // --- ghost text ---
    // Recomputes the inline completion for the current input: after 800 ms
    // without typing, when autocomplete is on and the model is loaded.
    void updateGhostText();
    // Moves the ghost text into the input.
    void acceptGhostText();

    // --- derived values ---
    bool hasActivity() const;
    AgentFeeling::Mood avatarMood() const;

    // --- tests ---
    void setClockForTesting(std::function<QDateTime()> clock);
    ConversationServices &servicesForTesting() { return m_services; }
    QDateTime now() const;

signals:
    void linesChanged();
    void inputTextChanged();
    void attachmentsChanged();
    void imageAttachmentsChanged();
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

protected:
    // Setters for the parts of the model that run turns and polls.
    void setLines(const QList<TerminalLine> &lines);
    void appendTerminalLine(const TerminalLine &line);
    void setQueuedMessages(const QStringList &messages);
    void setActiveEnv(const std::optional<QString> &env);
    void setSuggestions(const QList<SuggestedAction> &suggestions);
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
    void setTodos(const QList<TodoItem> &todos);
    void setGhostText(const QString &text);
    void startNewIdentity();

    ConversationServices m_services;
    ConversationDispatcher::Factory m_dispatcherFactory;
    std::unique_ptr<ConversationDispatcher> m_dispatcher;
    std::function<QDateTime()> m_clock;

    QList<TerminalLine> m_lines;
    QString m_inputText;
    std::optional<QString> m_activeEnv;
    bool m_isRunning = false;
    QList<PromptAttachment> m_attachments;
    QList<ImageAttachment> m_imageAttachments;
    QString m_liveText;
    QString m_liveThinking;
    std::optional<QString> m_pipelinePhase;
    std::optional<AgentFeeling> m_agentFeeling;
    QList<SuggestedAction> m_suggestions;
    QSet<QString> m_saidThisRun;
    bool m_isStreamingRun = false;
    std::optional<ApprovalRequest> m_pendingApproval;
    QList<TodoItem> m_todos;
    QString m_lastActionLabel;
    std::optional<QString> m_imageGenVerb;
    std::optional<AskRequest> m_pendingQuestion;
    std::optional<QUrl> m_shareURL;
    QString m_ghostText;
    QString m_lastAgentReply;
    std::optional<QString> m_handledApprovalID;
    QUuid m_conversationID;
    QDateTime m_conversationCreatedAt;
    std::optional<QDateTime> m_runStartedAt;
    qint64 m_runTokens = 0;
    qint64 m_runTokenBaseline = 0;
    std::optional<QString> m_handledAskID;
    std::optional<QString> m_handledShotID;
    std::optional<ProjectFormRequest> m_pendingProjectForm;
    std::optional<QString> m_handledFormID;
    QStringList m_queuedMessages;

    // Real time when the running agent run started: request files older than
    // this are left from an earlier run.
    QDateTime m_runFreshSince;
    // A page rendering for the agent is in progress.
    bool m_renderInProgress = false;

private:
    friend class TurnSteps;
    friend class SideChannelPoller;
    void initialise();
    QCoro::Task<> routeThenSubmit(QString line);
    QCoro::Task<> completeAfterPause(QString prefix, quint64 generation);
    // Counts ghost-text requests; a request whose number is no longer current is dropped.
    quint64 m_ghostGeneration = 0;
    static QString fileBlocks(const QList<PromptAttachment> &attachments);
};
