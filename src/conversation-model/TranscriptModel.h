#pragma once

#include "conversation-model/SavedConversation.h"
#include "conversation-model/TerminalLine.h"

#include <QCoro/QCoroTask>

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QUrl>
#include <QUuid>

struct ConversationServices;

// The transcript of the open conversation and its identity (id and creation
// time). The only writer of its lines: rows are appended one at a time, and
// the whole list is replaced only when another conversation comes in. Each
// change is announced with the list model's row signals and linesChanged.
class TranscriptModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QList<TerminalLine> lines READ lines NOTIFY linesChanged)

public:
    enum Role { LineRole = Qt::UserRole + 1 };

    static constexpr auto NotReopened = "Today's chat closed the program while it was being shown, so it was not "
                                        "reopened; it is in History.";
    static constexpr auto SaveFailed = "⚠️ This conversation could not be saved (is the disk full?). "
                                       "It stays on screen; earlier saves are kept.";

    // The conversation a turn belongs to, as it was when the turn started.
    struct Owner
    {
        QString root;
        QUuid conversationID;
        QDateTime createdAt;
        QList<TerminalLine> lines;
    };

    TranscriptModel(ConversationServices &services, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<TerminalLine> &lines() const { return m_lines; }
    QUuid conversationID() const { return m_conversationID; }
    QDateTime conversationCreatedAt() const { return m_conversationCreatedAt; }

    void append(const TerminalLine &line);
    // Appends a line with a fresh id.
    void appendLine(const QString &text, TerminalLine::Style style);

    // Saves the conversation (nothing while it has no line).
    void save();
    // The same with the encoding and the write off the window's thread (the
    // end of a turn, whose reply may be of megabytes).
    QCoro::Task<> saveOffThread();
    // Saves, then starts an empty conversation with a new identity.
    void newConversation();
    // Saves, then shows a saved conversation: today's goes on under its own
    // identity, an older one continues as today's chat.
    void continueConversation(const SavedConversation &saved);
    // The transcript of a newly opened project: today's saved chat resumed,
    // or a fresh conversation; either way a line says where the user is.
    // Empties the transcript at once and goes on once the project's saved
    // conversations have been read off the window thread; lines appended
    // meanwhile follow the resumed ones. False when it gave way first (to
    // another project, another conversation shown, the model gone).
    QCoro::Task<bool> openProject(QUrl root);
    // While a newly opened project's saved conversations are being read: the
    // transcript is empty only until they are in.
    bool isOpeningProject() const { return m_openingProject != 0; }
    // True when the conversation has lines and was started on another day.
    bool startedOnAnotherDay() const;

    Owner owner() const;
    bool isShowing(const Owner &owner) const;

signals:
    void linesChanged();
    void openingProjectChanged();

private:
    void replace(const QList<TerminalLine> &lines);
    // Says once that saving failed, until a save works again.
    void noteSaveOutcome(bool failed);
    void startNewIdentity();
    void setOpeningProject(quint64 opening);
    void takeIdentity(const SavedConversation &saved);
    // True when the program ended while this conversation's cards were
    // being drawn (the draw mark names it); a mark of the current project
    // is used up.
    static bool endedTheProgramWhenShown(const QUuid &conversationID);

    ConversationServices &m_services;
    QList<TerminalLine> m_lines;
    QUuid m_conversationID;
    QDateTime m_conversationCreatedAt;
    bool m_saveFailureShown = false;
    // Counts whole-list replacements: an opening that finds it changed gave way.
    quint64 m_replacements = 0;
    // The opening of a project under way (0: none), of those counted so far.
    quint64 m_openingProject = 0;
    quint64 m_openings = 0;
};
