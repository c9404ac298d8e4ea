#pragma once

#include "conversation-model/AttachmentExtraction.h"
#include "conversation-model/ImageAttachment.h"
#include "conversation-model/PendingAttachment.h"
#include "conversation-model/PromptAttachment.h"
#include "conversation-model/Turn.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include <QCoro/QCoroTask>

struct ConversationServices;
class AgentRun;
class LiveRun;
class TranscriptModel;

// What the user is composing: the input line, attached files and pictures,
// the inline completion, and the notes queued for a running agent. Submit
// turns the composition into a console line: routed, queued during a run,
// refused without a project, or handed to the agent run as a turn.
class ComposerModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(QList<PromptAttachment> attachments READ attachments WRITE setAttachments NOTIFY attachmentsChanged)
    Q_PROPERTY(QList<ImageAttachment> imageAttachments READ imageAttachments WRITE setImageAttachments NOTIFY
                   imageAttachmentsChanged)
    Q_PROPERTY(QList<PendingAttachment> pendingAttachments READ pendingAttachments NOTIFY pendingAttachmentsChanged)
    Q_PROPERTY(QString ghostText READ ghostText NOTIFY ghostTextChanged)
    Q_PROPERTY(QStringList queuedMessages READ queuedMessages NOTIFY queuedMessagesChanged)

public:
    static constexpr int MaxAttachmentChars = PromptAttachment::MaxChars;
    static constexpr auto TooManyQueued = "Too many queued messages — hit Stop instead.";
    static constexpr auto Queued = "📨 queued — the agent will read this at its next step";
    static constexpr auto SetupNotQueued
        = "⚠️ A setup line holds a key, so it is not queued for the running agent. "
          "Send it again when the run has finished.";
    static constexpr auto NoTextPrefix = "⚠️ Couldn't extract text from ";
    static constexpr auto NotAttachedPrefix = "⚠️ Couldn't attach ";
    static constexpr auto NoTextSuffix
        = " — skipped. Supported: text/code, PDF, Word, Excel, PowerPoint, OpenDocument.";

    ComposerModel(ConversationServices &services, TranscriptModel &transcript, AgentRun &run, LiveRun &live,
                  QObject *parent = nullptr);

    QString inputText() const { return m_inputText; }
    void setInputText(const QString &text);
    QList<PromptAttachment> attachments() const { return m_attachments; }
    void setAttachments(const QList<PromptAttachment> &attachments);
    QList<ImageAttachment> imageAttachments() const { return m_imageAttachments; }
    void setImageAttachments(const QList<ImageAttachment> &images);
    // Picked files still being read, in pick order.
    QList<PendingAttachment> pendingAttachments() const;
    QString ghostText() const { return m_ghostText; }
    QStringList queuedMessages() const { return m_queuedMessages; }
    QString lastActionLabel() const { return m_lastActionLabel; }

    // Not running, no picked file still being read, and some input text
    // (beyond spaces and tabs) or an attachment.
    bool canSend() const;
    // Sends the input (every screen caller passes false). While picked files
    // are still being read, the send waits for them.
    void submit(bool alreadyRouted = false);
    // Starts a suggested action (base64 of its JSON).
    void runAction(const QString &payload);
    // Attaches one picked file to the next request: a picture as an image
    // attachment, anything else by its text (capped at MaxAttachmentChars);
    // a file without text is skipped with an error line, and a second text
    // file of the same name is ignored. The file is read off the window's
    // thread; attachments land in pick order.
    void attachFile(const QUrl &url);
    // Writes the image attachments for the agent; the project-relative paths
    // of the upload files written.
    QStringList saveImageUploads();
    // Forgets the attachments (another project was opened).
    void clearAttachments();

    // A note for the running agent, read at its next step (at most eight).
    void queueInboxMessage(const QString &text);
    void clearInbox();

    // Recomputes the inline completion for the current input: after 800 ms
    // without typing, when autocomplete is on and the model is loaded.
    void updateGhostText();
    // Moves the ghost text into the input.
    void acceptGhostText();

signals:
    void inputTextChanged();
    void attachmentsChanged();
    void imageAttachmentsChanged();
    void pendingAttachmentsChanged();
    void ghostTextChanged();
    void queuedMessagesChanged();

private:
    QCoro::Task<> routeThenSend(QString line);
    // Sends one line as a turn of the given kind: queued during a run,
    // refused without a project, or handed to the agent run.
    void send(const QString &text, TurnKind kind);
    // Moves the attachments into the turn, echoes it and empties the input.
    void takeComposition(Turn &turn, const QString &line, const QString &shownLine);
    // The words of a line typed as an agent request ("agent …"); none for any other line.
    static std::optional<QString> typedAgentWords(const QString &line);
    QCoro::Task<> completeAfterPause(QString prefix, quint64 generation);
    void setGhostText(const QString &text);
    void setQueuedMessages(const QStringList &messages);
    static QString fileBlocks(const QList<PromptAttachment> &attachments);
    QCoro::Task<> readAttachment(QUuid id, QString path);
    void setPendingProgress(const QUuid &id, const QString &progress);
    void settle(const QUuid &id, const AttachmentExtraction &outcome);
    void landSettled();
    void submitNow(bool alreadyRouted);

    // A picked file until it lands; `outcome` is set once it has been read.
    struct Pick
    {
        PendingAttachment shown;
        std::optional<AttachmentExtraction> outcome;
    };

    ConversationServices &m_services;
    TranscriptModel &m_transcript;
    AgentRun &m_run;
    LiveRun &m_live;

    QString m_inputText;
    QList<PromptAttachment> m_attachments;
    QList<ImageAttachment> m_imageAttachments;
    QList<Pick> m_picks;
    // A send asked for while files were still being read; it goes when they land.
    std::optional<bool> m_waitingSend;
    // A line the router answered for while files were still being read.
    struct RoutedLine
    {
        QString line;
        TurnKind kind;
    };
    std::optional<RoutedLine> m_waitingRouted;
    QString m_ghostText;
    QStringList m_queuedMessages;
    QString m_lastActionLabel;
    // Counts ghost-text requests; a request whose number is no longer current is dropped.
    quint64 m_ghostGeneration = 0;
};
