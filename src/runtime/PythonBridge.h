#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include <sys/types.h>

class ReplySink;

// The only road to the agent runtime: one long-lived python3 child running
// the runtime's entry script, spoken to over two pipes with length frames
// (the decimal byte count, a line feed, that many UTF-8 bytes) in both
// directions. The child's first frame must be "__READY__".
//
// run() may be called from any thread. Requests are served one at a time in
// the order they arrive, launch and handshake included; there is no time-out.
// Every failure comes back as text that begins "python3: ", the child is
// terminated, and the next request starts a new one (generation + 1).
//
// The child is started with posix_spawn on raw pipes rather than QProcess,
// which is bound to the thread that made it. Snippets are never logged: they
// carry keys and passwords.
class PythonBridge
{
public:
    static constexpr auto ReadyFrame = "__READY__";
    static constexpr auto FailurePrefix = "python3: ";
    static constexpr auto Unavailable = "python3: interpreter unavailable";
    static constexpr auto PipeClosed = "interpreter pipe closed";
    static constexpr auto Exited = "interpreter exited";
    static constexpr auto ProtocolError = "protocol error";

    // A reply header longer than this, or a count above MaxFrameBytes, is a
    // protocol error rather than a reason to wait or allocate.
    static constexpr int MaxHeaderBytes = 32;
    static constexpr qint64 MaxFrameBytes = qint64(256) * 1024 * 1024;
    // A longer reply is read to its end but kept only this far, with a note.
    static constexpr qint64 MaxKeptReplyBytes = qint64(8) * 1024 * 1024;
    static constexpr auto ReplyCutNote = "\n… (the reply was longer than 8 MB and was cut here)";

    // A bridge with a child of its own, started by the first request. The
    // program makes one and hands it to every user; destroying it terminates
    // its child.
    PythonBridge();
    ~PythonBridge();
    PythonBridge(const PythonBridge &) = delete;
    PythonBridge &operator=(const PythonBridge &) = delete;

    // Runs Python source in the child and returns everything it printed.
    // Blocks the calling thread; never call it on the window's thread.
    QString run(const QString &code);
    // The same, telling `numbered` the request's number in line before it
    // waits for its turn, so that the caller can later interrupt exactly
    // this request (interruptRequest). It runs under the bridge's queue
    // lock: it may only record the number.
    QString run(const QString &code, const std::function<void(quint64 request)> &numbered);
    // The same, handing the reply's body to `sink` piece by piece as it is
    // read, whole and uncut (up to MaxFrameBytes). Returns the failure text
    // when the request failed, whatever the sink got by then; nothing when
    // the whole reply went to the sink.
    std::optional<QString> run(const QString &code, const std::function<void(quint64 request)> &numbered,
                               ReplySink &sink);

    // Runs Python source only in the child of the given generation, if it is
    // still alive; nothing (and no new child) otherwise. For callers that set
    // a child up before sending it work: the child may die in between.
    std::optional<QString> runInGeneration(qint64 generation, const QString &code);

    // Runs a Python file as the main module inside the same child with
    // sys.argv = [path, arguments...]; sys.argv and sys.path are restored
    // afterwards, and an exit request ends only the script.
    QString runScript(const QString &path, const QStringList &arguments);

    // The snippet runScript sends (exposed so callers and tests can see it).
    static QString scriptSnippet(const QString &path, const QStringList &arguments);

    // Number of children launched so far; readable without waiting.
    qint64 generation() const { return m_generation.load(); }
    // The configuration the child of `generation` was last sent, by any of
    // the callers that share it, named by its sender's signature; any thread.
    void recordConfiguration(qint64 generation, const QString &signature);
    // That signature while its child is the current one; none when the
    // current child was sent no configuration.
    std::optional<QString> heldConfiguration() const;
    // Whether a child has been started and is still alive (a dead one is
    // reaped here). Safe beside a running request.
    bool isChildRunning();
    // The current child's process id, or 0.
    qint64 processId() const { return m_pid.load(); }
    // Sends the interrupt signal to the current child and what it started,
    // if any (stops a running notebook cell or agent request while another
    // caller waits on the reply).
    bool interrupt();
    // Sends the interrupt signal only while the numbered request is the one
    // being exchanged with the child; false (and no signal) when it is still
    // waiting its turn, already answered or unknown.
    bool interruptRequest(quint64 request);
    // Ends the current child and what it started (terminate, then kill after
    // a grace period), for a child that does not answer an interrupt; the
    // waiting request fails as "interpreter exited". Any thread.
    bool terminate();
    // Ends the child for good when the program quits, waiting at most a
    // second before killing its process group.
    void shutDown();
    // Waits, at most `ms`, for calls still running on the bridge's caller
    // thread; they end quickly once the runtime is shut down.
    static bool waitForPendingCalls(int ms);

    // Where the interpreter is looked for: the fixed candidates in order,
    // then `command -v python3` in a login shell (skipped when empty).
    void setInterpreterSearch(const QStringList &candidates, const QString &loginShell);
    // The folder the child starts in, read at each launch. The default is the
    // process-wide project root.
    void setWorkingFolderProvider(std::function<QString()> provider);

private:
    class Ticket;
    struct Failure
    {
        QString description;
    };

    bool ensureRunning();
    void setExchanging(std::optional<quint64> request);
    // Sends one request to the running child and reads its reply.
    QString exchange(const QString &code);
    std::optional<QString> exchange(const QString &code, ReplySink &sink);
    bool launch(const QString &interpreter, const QString &agentDir, const QString &script);
    std::optional<Failure> writeRequest(const QByteArray &body);
    std::optional<Failure> readReply(ReplySink &sink);
    std::optional<Failure> readHeader(qint64 *count);
    // Reads up to `wanted` bytes, from what is buffered first; 0 at end of stream.
    qint64 readSome(char *into, qint64 wanted);
    void emptyReadBuffer();
    void stop();
    bool childIsRunning();
    std::optional<QString> findPython3() const;

    // Requests are served in arrival order: a ticket per caller.
    std::mutex m_queueMutex;
    std::condition_variable m_turn;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
    // The request whose exchange with the child is under way (guarded by
    // m_queueMutex); interruptRequest aims at it.
    std::optional<quint64> m_exchanging;

    std::atomic<qint64> m_generation{0};
    mutable std::mutex m_configurationMutex;
    std::optional<std::pair<qint64, QString>> m_heldConfiguration;
    std::atomic<pid_t> m_pid{0};
    // Set by terminate(): the child is being killed, so the next request
    // starts a new one even if the kill has not landed yet.
    std::atomic<bool> m_terminated{false};
    std::mutex m_pidMutex; // guards signalling against reaping
    int m_toPy = -1;
    int m_fromPy = -1;
    bool m_didBoot = false;
    QByteArray m_readBuffer;
    qsizetype m_readPos = 0;

    QStringList m_candidates;
    QString m_loginShell;
    std::function<QString()> m_workingFolder;
};

// Runs a snippet through the bridge on a worker thread and resumes the caller
// with the reply; the caller's thread never waits.
QCoro::Task<QString> runPythonAsync(PythonBridge &bridge, QString code);
