#pragma once

#include "remote/RemoteClient.h"
#include "remote/RequestAbort.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <functional>
#include <optional>

// The laptop file mirror; the program's one is made by the composition root
// and handed to the laptop page and the console. While running, each pass sends
// the project files that changed since they were last handled, then fetches
// the laptop files that changed since then, and rests 4 s. It moves whole
// files and never deletes anything; a fetched file replaces a local one only
// in the version the mirror handled last, and .git, .vantle and the other
// folders that stay on this computer move in neither direction. A path that
// failed three times in a row is left out of both directions for 14 passes.
//
// Its state lives on the window's thread; the walk of the project, the file
// dates, the reads, the UTF-8 check and the writes of fetched files run on
// worker threads, so a pass never stalls the window. At most 6 transfers are
// in flight at once. Single files move through LaptopFileTransfer, as the
// console's one-shot sync and pull do.
class RemoteSync : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(int pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(int lastPassPushed READ lastPassPushed NOTIFY lastPassPushedChanged)
    Q_PROPERTY(int lastPassPulled READ lastPassPulled NOTIFY lastPassPulledChanged)

public:
    static constexpr int Concurrency = 6;
    static constexpr int SkipPasses = 15;
    static constexpr int FailuresBeforeSkip = 3;
    static constexpr std::chrono::milliseconds DefaultInterval{4000};
    static constexpr auto NotConnected = "Not connected to a Mac.";
    static constexpr auto ListingFailed = "Could not list the Mac's files.";

    // Either may be called from any thread; they take effect on the mirror's
    // thread. start does nothing while running; stop ends the rest at once
    // and ends the requests in flight, and no further slice starts.
    void start();
    void stop();
    bool running() const { return m_running; }

    std::optional<QDateTime> lastPassEnded() const { return m_lastPassEnded; }
    int lastPassPushed() const { return m_lastPassPushed; }
    int lastPassPulled() const { return m_lastPassPulled; }
    // Files chosen for sending by the running push stage; 0 outside it.
    int pending() const { return m_pending; }
    std::optional<QString> lastError() const { return m_lastError; }
    int passCount() const { return m_passCount; }

    // True once every loop ever started has ended (a stop during a pass
    // lets that pass finish its books first).
    bool isIdle() const { return m_activeLoops == 0; }
    // Stops, and deletes the mirror once its last loop has ended (at once
    // when none runs): a pass in flight resumes on it. On its own thread.
    void retire();

    // Kept until idle once stopped.
    explicit RemoteSync(QObject *parent = nullptr);
    // Tests: a shorter rest.
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }

signals:
    void runningChanged(bool running);
    void lastPassEndedChanged();
    void lastPassPushedChanged();
    void lastPassPulledChanged();
    void pendingChanged();
    void lastErrorChanged();
    // A pass ended (its counts and time are set).
    void passEnded();

private:
    struct LocalFile
    {
        QString path;
        QString relative;
        QDateTime modified;
    };
    struct Outcome
    {
        QString relative;
        QDateTime date;
        std::optional<QString> error;
        QByteArray bytes;
    };

    // What the loop awaits between passes: the timer or a stop resumes it,
    // once, at once.
    struct Rest
    {
        RemoteSync *sync;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> loop) const noexcept { sync->m_resting = loop; }
        void await_resume() const noexcept {}
    };

    void startHere();
    void stopHere();
    void endRest();
    bool cancelled(int generation) const { return generation != m_generation; }

    QCoro::Task<> runLoop(int generation, QPointer<RequestAbort> abort);
    QCoro::Task<int> pushPass(RemoteClient client, int generation);
    QCoro::Task<int> pullPass(RemoteClient client, RemoteClient::TimesReply listed, int generation);
    // Starts transfer(i) for every index, at most Concurrency at a time, a
    // slice waiting for its slowest; a cancel stops further slices.
    QCoro::Task<> runInWaves(qsizetype count, std::function<QCoro::Task<>(qsizetype)> transfer, int generation);
    static QCoro::Task<> pushOne(LocalFile file, RemoteClient client, QList<Outcome> *outcomes);
    static QCoro::Task<> pullOne(QString relative, QDateTime date, RemoteClient client, QList<Outcome> *outcomes);
    void recordFailure(const QString &relative, const QString &error);
    void forgetFailures(const QString &relative);
    bool isSkipped(const QString &relative) const;

    // Worker-thread steps.
    static QList<LocalFile> scanLocalFiles();

    void setPending(int pending);
    void setLastError(const std::optional<QString> &error);

    std::atomic<bool> m_running = false;
    std::optional<QDateTime> m_lastPassEnded;
    int m_lastPassPushed = 0;
    int m_lastPassPulled = 0;
    int m_pending = 0;
    std::optional<QString> m_lastError;
    QHash<QString, QDateTime> m_lastModified;
    QHash<QString, QDateTime> m_lastRemoteModified;
    QSet<QString> m_pushedThisPass;
    // Whether this pass's push stage sent (or tried to send) any file.
    bool m_pushAttempted = false;
    QHash<QString, int> m_failures;
    QHash<QString, int> m_skipUntilPass;
    int m_passCount = 0;
    std::chrono::milliseconds m_interval = DefaultInterval;
    // Bumped by every start and stop: a loop of an older generation ends.
    int m_generation = 0;
    int m_activeLoops = 0;
    bool m_retired = false;
    QPointer<RequestAbort> m_abort;
    QTimer m_rest;
    std::coroutine_handle<> m_resting;
    std::optional<QCoro::Task<>> m_loop;
};
