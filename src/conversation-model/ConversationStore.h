#pragma once

#include "conversation-model/SavedConversation.h"
#include "conversation-model/TerminalLine.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <functional>
#include <optional>

class ProjectRoot;
class QThread;

// The saved conversations of the open project: one JSON file each in
// <project>/.vantle/conversations/. The folder is the truth: a removal is
// followed by a fresh read, a save puts the file it wrote into the list. Keeps the newest 1000. Never reports an error:
// an unlistable folder reads as none, an unreadable file is left out (and left
// on disk). Used on the main thread only; when a project opens, its folder
// is listed and parsed on the thread pool (a planted folder can hold up to
// the whole budget of files just under the cap) and the list lands later.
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
    // What one file holds at most: what the list takes in of a file, so that
    // every chat saved is read back; a longer one is saved cut, with a note.
    static qint64 maxFileBytes();
    static constexpr auto UntitledTitle = "Untitled chat";

    // The program's one store is made by the composition root, which starts
    // its first read; it follows the roots `root` announces.
    explicit ConversationStore(ProjectRoot &root);

    // One read of a project's folder and the thread that made it.
    struct Listing
    {
        QList<SavedConversation> conversations;
        QThread *readOn = nullptr;
    };
    // Lists and parses `root`'s folder, bounded as above; touches nothing
    // shared, so it runs on any thread.
    static Listing readFolder(const QString &root);

    // Sorted by updatedAt, newest first: the open project's list as far as it
    // has been read. Never reads here: while the folder of a newly opened
    // project is being read this is what was saved since (usually nothing),
    // and conversationsChanged follows when the read lands.
    QList<SavedConversation> conversations();
    // The whole list of the open project, once a read under way (or one
    // started now for a project not read yet) has landed; none when the
    // store went away first.
    QCoro::Task<std::optional<QList<SavedConversation>>> listed();
    // True while a read of the folder on the thread pool is under way.
    bool isReading() const { return m_reading; }
    // Starts a fresh read of the open project's folder on the thread pool.
    void refresh();
    // Rereads the current project's folder now, on the calling thread: for
    // an action on one list the user is looking at, never for opening.
    void load();
    // The thread that read the list shown now (the pool's for a project just opened).
    QThread *lastReadThread() const { return m_lastReadThread; }
    // Saves one conversation; none (and nothing written) when the lines hold
    // no prompt line. The id is returned whenever a write was attempted.
    // `projectRoot` names another project than the open one (a turn that
    // finished after the user switched away from its project).
    std::optional<QUuid> save(const QUuid &id, const QDateTime &createdAt, const QList<TerminalLine> &lines,
                              const QString &projectRoot = QString());
    // save() with the encoding and the write on a thread of the store's
    // own, saves one after another in the order they were made (a save()
    // waits for those before it); the list and lastSaveFailed follow once
    // the write has landed. A conversation of tens of megabytes took the
    // window a quarter of a second to encode.
    QCoro::Task<std::optional<QUuid>> saveOffThread(const QUuid &id, const QDateTime &createdAt,
                                                    const QList<TerminalLine> &lines,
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

    // Tests: a fixed clock for updatedAt.
    void setClockForTesting(std::function<QDateTime()> clock);

signals:
    void conversationsChanged();

private:
    QDateTime now() const;
    static bool isOpenProject(const QString &projectRoot);
    std::optional<SavedConversation> recordOf(const QUuid &id, const QDateTime &createdAt,
                                              const QList<TerminalLine> &lines) const;
    static QString relativePathOf(const SavedConversation &record);
    // Takes a written (or failed) save into the list.
    void landed(SavedConversation record, const QString &projectRoot, bool written);
    void noteWritten(SavedConversation written);
    void projectChanged();
    // Starts a read when the list is of another project than the open one;
    // true when it did.
    bool followOpenProject();
    void adopt(quint64 generation, Listing listing);

    QList<SavedConversation> m_conversations;
    // The project whose folder the list is (being) read from.
    QString m_loadedRoot;
    // Each read has its number; one that lands after a newer read started is dropped.
    quint64 m_generation = 0;
    bool m_reading = false;
    QFuture<Listing> m_read;
    // Saves made while the folder was being read: the read may have missed them.
    QList<SavedConversation> m_writtenWhileReading;
    QThread *m_lastReadThread = nullptr;
    bool m_lastSaveFailed = false;
    std::function<QDateTime()> m_clock;
    // One thread: background saves are written in the order they were made.
    QThreadPool m_writer;
};
