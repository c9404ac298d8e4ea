#pragma once

#include "config/SettingsTable.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

// Notices that the previous foreground session ended without leaving the
// active state (a crash, a forced quit, a power loss) and keeps one record of
// it across launches until the user deals with it. A sentinel file in the
// application data folder says, while the app is active, when that session
// began and which build ran; leaving the active state removes it. A sentinel
// found at start-up therefore belongs to a session that never left.
//
// Instance operations run on the window's thread; the sentinel functions
// need no instance.
class CrashReporter : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kPendingKey = SettingsTable::pendingCrash.key();
    static constexpr auto SentinelFileName = "crash.sentinel";
    static constexpr auto SentinelSource = "sentinel";

    // One detected crash awaiting the user.
    struct Pending
    {
        QString id; // new each time the record is made or loaded; never stored
        QDateTime detectedAt;
        QString source;
        QString stack;
        std::optional<QDateTime> crashedAt; // when the lost session began
        QString build; // the lost session's build

        QByteArray toJson() const;
        static std::optional<Pending> fromJson(const QByteArray &bytes);
    };

    // Reads the stored record, then the sentinel left by the previous run,
    // which it always deletes. The program makes one at start (AppServices).
    explicit CrashReporter(QObject *parent = nullptr);

    const std::optional<Pending> &pending() const { return m_pending; }
    void dismiss();
    // The markdown report of the pending crash with the redacted log tail,
    // once the log's end is read on the log queue.
    QFuture<QString> reportMarkdown() const;
    // The same of a record; any thread.
    static QFuture<QString> reportMarkdown(const std::optional<Pending> &pending);
    // The report of a record around a log tail already read.
    static QString reportMarkdown(const std::optional<Pending> &pending, const QString &logTail);

    static QString sentinelPath();
    static void writeSentinel();
    static void removeSentinel();
    // The same on a thread of the sentinel's own, in the order asked: the
    // write is synced to the disk, which took the window's thread a few
    // milliseconds as the window first showed, and longer on a busy disk.
    static void writeSentinelOffThread();
    static void removeSentinelOffThread();
    // Waits until every write and removal asked for off the thread is done.
    static void finishSentinelWork();
    // "<version> (<build>)" of the running program.
    static QString appBuildString();
    // The same of any version and build; an empty part reads "?".
    static QString appBuildString(const QString &version, const QString &build);
    // Credentials, addresses and user names out of text that leaves the computer.
    static QString redact(const QString &text);

signals:
    void pendingChanged();

private:
    void loadPending();
    void savePending(const Pending &pending);
    void adoptSentinel();
    void publish(std::optional<Pending> pending);

    std::optional<Pending> m_pending;
};
