#pragma once

#include "conversation-model/SavedConversation.h"
#include "conversation-model/TerminalLine.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The saved conversations of the open project: one JSON file each in
// <project>/.vantle/conversations/. The folder is the truth: a removal is
// followed by a fresh read, a save puts the file it wrote into the list. Keeps the newest 1000. Never reports an error:
// an unlistable folder reads as none, an unreadable file is left out (and left
// on disk). Used on the main thread only.
class ConversationStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<SavedConversation> conversations READ conversations NOTIFY conversationsChanged)

public:
    static constexpr int KeepLimit = 1000;
    // What one read of the folder takes in at most, newest files first: a
    // folder of planted files never holds the window or fills the memory.
    // Each file is also held to the conversation cap of the file reader.
    static constexpr qint64 MaxListedBytes = 64 * 1024 * 1024;
    static constexpr auto UntitledTitle = "Untitled chat";

    static ConversationStore &shared();

    // Sorted by updatedAt, newest first; read first when the project changed since.
    QList<SavedConversation> conversations();

    // Rereads the current project's folder.
    void load();
    // Saves one conversation; none (and nothing written) when the lines hold
    // no prompt line. The id is returned whenever a write was attempted.
    // `projectRoot` names another project than the open one (a turn that
    // finished after the user switched away from its project).
    std::optional<QUuid> save(const QUuid &id, const QDateTime &createdAt, const QList<TerminalLine> &lines,
                              const QString &projectRoot = QString());
    // True when the last save attempted a write and it failed (full disk, a
    // folder that cannot be written): the older file, if any, is untouched.
    bool lastSaveFailed() const { return m_lastSaveFailed; }
    // Removes the file the conversation was read from, then rereads.
    void remove(const SavedConversation &conversation);
    // Removes every conversation after the first `limit`, then rereads. A
    // date in the future counts as the oldest, and `keep` is never removed.
    void prune(int limit, const std::optional<QUuid> &keep = std::nullopt);

    static QString fileName(const SavedConversation &conversation) { return conversation.fileName(); }
    // From the first prompt line: "$ " and then "agent " dropped, attachment
    // names after "  📎" dropped, at most 60 characters plus "…".
    static std::optional<QString> title(const QList<TerminalLine> &lines);

    // The folder of the current project (root read under its lock now).
    static QString folderPath();

    // Tests: a fixed clock for updatedAt, and a fresh shared instance.
    void setClockForTesting(std::function<QDateTime()> clock);
    static void resetSharedForTesting();

signals:
    void conversationsChanged();

private:
    ConversationStore();
    QDateTime now() const;
    static bool isOpenProject(const QString &projectRoot);
    void noteWritten(SavedConversation written);
    void projectChanged();
    void ensureLoaded();

    QList<SavedConversation> m_conversations;
    // The project whose folder the list was read from.
    QString m_loadedRoot;
    bool m_lastSaveFailed = false;
    std::function<QDateTime()> m_clock;
};
