#include "runtime/PythonBridge.h"

#include "runtime/PythonLiteral.h"
#include "runtime/ReplySink.h"

#include "core/AppLog.h"
#include "platform/AppPaths.h"
#include "project/ChildEnvironment.h"
#include "project/ProjectRoot.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 ReadChunk = 64 * 1024;
constexpr auto TerminateGrace = std::chrono::seconds(3);
// Quitting waits this long for the runtime before killing it.
constexpr auto ShutDownGrace = std::chrono::milliseconds(1000);

// A write to a child that has gone must come back as EPIPE, not end the program.
void ignoreSigpipeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, nullptr);
    });
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Moves a pipe end above the standard descriptors so dup2 in the child always
// clears close-on-exec (dup2 onto itself would not).
bool liftAboveStandardFds(int &fd)
{
    if (fd > 2)
        return true;
    const int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = lifted;
    return fd >= 0;
}

bool makePipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    if (!liftAboveStandardFds(fds[0]) || !liftAboveStandardFds(fds[1])) {
        closeFd(fds[0]);
        closeFd(fds[1]);
        return false;
    }
    return true;
}

// Waits up to `grace` for a terminated child, then kills its whole group and
// reaps it, so no zombie and no straggler of the runtime is left behind. The
// child is reaped only after its group was signalled: until then its id
// cannot be taken by another process.
void reapWithin(pid_t pid, std::chrono::milliseconds grace)
{
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        const int waited = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited < 0 || info.si_pid == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
}

// The same off the caller's thread.
void reapInBackground(pid_t pid)
{
    std::thread([pid] { reapWithin(pid, TerminateGrace); }).detach();
}

struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The child starts with default signal handling and nothing blocked,
        // whatever this process ignores or masks.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP, SIGQUIT})
            sigaddset(&defaults, sig);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // A process group of its own: Stop and quitting reach whatever the
        // runtime started too.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

struct CStrings
{
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
    explicit CStrings(std::vector<QByteArray> values)
        : storage(std::move(values))
    {
        for (QByteArray &value : storage)
            pointers.push_back(value.data());
        pointers.push_back(nullptr);
    }
    char **data() { return pointers.data(); }
};

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The runtime starts in the project root of the moment it is launched.
QString defaultWorkingFolder()
{
    return currentProjectRootPath();
}

QThreadPool &asyncCallerPool()
{
    // One thread: the bridge serves one request at a time anyway, and async
    // callers keep their order.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

// Keeps the head of a reply, as much as `limit` bytes.
class KeptHead : public ReplySink
{
public:
    KeptHead(QByteArray &body, qint64 limit)
        : m_body(body)
        , m_limit(limit)
    {
    }
    void append(QByteArrayView bytes) override
    {
        const qint64 room = m_limit - m_body.size();
        if (room > 0)
            m_body.append(bytes.first(qsizetype(std::min<qint64>(room, bytes.size()))));
        if (bytes.size() > room)
            m_cut = true;
    }
    bool cut() const { return m_cut; }

private:
    QByteArray &m_body;
    qint64 m_limit;
    bool m_cut = false;
};

} // namespace

// A caller's place in line; held for one whole request.
class PythonBridge::Ticket
{
public:
    explicit Ticket(PythonBridge &bridge, const std::function<void(quint64)> &numbered = {})
        : m_bridge(bridge)
    {
        std::unique_lock lock(bridge.m_queueMutex);
        m_number = bridge.m_nextTicket++;
        if (numbered)
            numbered(m_number);
        bridge.m_turn.wait(lock, [&] { return bridge.m_serving == m_number; });
    }
    quint64 number() const { return m_number; }
    ~Ticket()
    {
        {
            std::lock_guard lock(m_bridge.m_queueMutex);
            ++m_bridge.m_serving;
        }
        m_bridge.m_turn.notify_all();
    }

private:
    PythonBridge &m_bridge;
    quint64 m_number = 0;
};

PythonBridge::PythonBridge()
    : m_candidates{QStringLiteral("/opt/homebrew/bin/python3"), QStringLiteral("/usr/local/bin/python3"),
                   QStringLiteral("/usr/bin/python3")}
    , m_loginShell(QStringLiteral("/bin/zsh"))
    , m_workingFolder(defaultWorkingFolder)
{
    ignoreSigpipeOnce();
}

PythonBridge::~PythonBridge()
{
    Ticket ticket(*this);
    stop();
}

void PythonBridge::setInterpreterSearch(const QStringList &candidates, const QString &loginShell)
{
    Ticket ticket(*this);
    m_candidates = candidates;
    m_loginShell = loginShell;
}

void PythonBridge::setWorkingFolderProvider(std::function<QString()> provider)
{
    Ticket ticket(*this);
    m_workingFolder = provider ? std::move(provider) : std::function<QString()>(defaultWorkingFolder);
}

QString PythonBridge::run(const QString &code)
{
    Ticket ticket(*this);
    if (!ensureRunning())
        return QString::fromLatin1(Unavailable);
    return exchange(code);
}

QString PythonBridge::run(const QString &code, const std::function<void(quint64 request)> &numbered)
{
    Ticket ticket(*this, numbered);
    if (!ensureRunning())
        return QString::fromLatin1(Unavailable);
    setExchanging(ticket.number());
    QString reply = exchange(code);
    setExchanging(std::nullopt);
    return reply;
}

std::optional<QString> PythonBridge::run(const QString &code, const std::function<void(quint64 request)> &numbered,
                                         ReplySink &sink)
{
    Ticket ticket(*this, numbered);
    if (!ensureRunning())
        return QString::fromLatin1(Unavailable);
    setExchanging(ticket.number());
    std::optional<QString> failure = exchange(code, sink);
    setExchanging(std::nullopt);
    return failure;
}

void PythonBridge::setExchanging(std::optional<quint64> request)
{
    std::lock_guard lock(m_queueMutex);
    m_exchanging = request;
}

bool PythonBridge::interruptRequest(quint64 request)
{
    // Held while signalling, so the request cannot finish its exchange and
    // let the next one start in between.
    std::lock_guard lock(m_queueMutex);
    if (m_exchanging != request)
        return false;
    return interrupt();
}

void PythonBridge::recordConfiguration(qint64 generation, const QString &signature)
{
    const std::lock_guard lock(m_configurationMutex);
    m_heldConfiguration = std::make_pair(generation, signature);
}

std::optional<QString> PythonBridge::heldConfiguration() const
{
    const std::lock_guard lock(m_configurationMutex);
    if (!m_heldConfiguration || m_heldConfiguration->first != m_generation.load())
        return std::nullopt;
    return m_heldConfiguration->second;
}

std::optional<QString> PythonBridge::runInGeneration(qint64 generation, const QString &code)
{
    Ticket ticket(*this);
    if (m_generation.load() != generation || !childIsRunning())
        return std::nullopt;
    return exchange(code);
}

QString PythonBridge::exchange(const QString &code)
{
    QByteArray body;
    KeptHead head(body, MaxKeptReplyBytes);
    if (std::optional<QString> failure = exchange(code, head))
        return *failure;
    if (head.cut()) {
        // Never end inside a character.
        while (!body.isEmpty() && (uchar(body.back()) & 0xC0) == 0x80)
            body.chop(1);
        if (!body.isEmpty() && uchar(body.back()) >= 0xC0)
            body.chop(1);
        body.append(QByteArray(ReplyCutNote));
    }
    return QString::fromUtf8(body);
}

std::optional<QString> PythonBridge::exchange(const QString &code, ReplySink &sink)
{
    std::optional<Failure> failure = writeRequest(code.toUtf8());
    if (!failure)
        failure = readReply(sink);
    if (!failure)
        return std::nullopt;
    appLog(QStringLiteral("🔴 PythonBridge: request failed (%1), stopping generation %2")
               .arg(failure->description)
               .arg(m_generation.load()));
    stop();
    return QString::fromLatin1(FailurePrefix) + failure->description;
}

QString PythonBridge::scriptSnippet(const QString &path, const QStringList &arguments)
{
    QStringList quoted;
    quoted.reserve(arguments.size() + 1);
    quoted.append(PythonLiteral::escaped(path));
    for (const QString &argument : arguments)
        quoted.append(PythonLiteral::escaped(argument));
    // Runs the script as __main__ with its folder first on the search path,
    // and puts sys.argv and sys.path back for the snippets that follow.
    return QStringList{
        QStringLiteral("import sys, os, runpy"),
        QStringLiteral("_vantle_saved = (sys.argv[:], sys.path[:])"),
        QStringLiteral("sys.argv = [") + quoted.join(QStringLiteral(", ")) + QLatin1Char(']'),
        QStringLiteral("sys.path.insert(0, os.path.dirname(sys.argv[0]))"),
        QStringLiteral("try:"),
        QStringLiteral("    runpy.run_path(sys.argv[0], run_name=\"__main__\")"),
        QStringLiteral("except SystemExit:"),
        QStringLiteral("    pass"),
        QStringLiteral("finally:"),
        QStringLiteral("    sys.argv = _vantle_saved[0]"),
        QStringLiteral("    sys.path[:] = _vantle_saved[1]"),
        QStringLiteral("    del _vantle_saved"),
    }
        .join(QLatin1Char('\n'));
}

QString PythonBridge::runScript(const QString &path, const QStringList &arguments)
{
    if (!QFileInfo::exists(path))
        return QStringLiteral("python3: can't open file '") + path + QLatin1Char('\'');
    return run(scriptSnippet(path, arguments));
}

bool PythonBridge::interrupt()
{
    std::lock_guard lock(m_pidMutex);
    const pid_t pid = m_pid.load();
    return pid > 0 && ::kill(-pid, SIGINT) == 0;
}

bool PythonBridge::terminate()
{
    // Under the lock the child is not reaped yet, so its id is still its own.
    std::lock_guard lock(m_pidMutex);
    const pid_t pid = m_pid.load();
    if (pid <= 0)
        return false;
    // The waiting request reads the end of the stream and fails; the
    // bridge then reaps the child and starts a new one for the next request.
    m_terminated = true;
    return ::kill(-pid, SIGKILL) == 0;
}

void PythonBridge::shutDown()
{
    std::lock_guard lock(m_pidMutex);
    const pid_t pid = m_pid.exchange(0);
    if (pid <= 0)
        return;
    ::kill(-pid, SIGTERM);
    reapWithin(pid, ShutDownGrace);
}

bool PythonBridge::waitForPendingCalls(int ms)
{
    return asyncCallerPool().waitForDone(ms);
}

bool PythonBridge::isChildRunning()
{
    return childIsRunning();
}

bool PythonBridge::childIsRunning()
{
    // Reaped under the lock, so nobody signals an id that is free again.
    std::lock_guard lock(m_pidMutex);
    const pid_t pid = m_pid.load();
    if (pid <= 0)
        return false;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0)
        return true;
    // Gone (and now reaped), or not ours to wait for any more.
    m_pid.store(0);
    return false;
}

bool PythonBridge::ensureRunning()
{
    // A child just killed may not have died yet: asking it would fail.
    if (m_didBoot && !m_terminated.load() && childIsRunning())
        return true;
    stop();

    const std::optional<QString> interpreter = findPython3();
    if (!interpreter) {
        appLog(QStringLiteral("🔴 PythonBridge: no python3 found"));
        return false;
    }
    const QString resources = AppPaths::resourcesDir();
    if (resources.isEmpty()) {
        appLog(QStringLiteral("🔴 PythonBridge: no resource folder"));
        return false;
    }
    const QString agentDir = resources + QStringLiteral("/PythonHome/lib/python3.12");
    const QString script = agentDir + QStringLiteral("/agent_mac.py");
    if (!launch(*interpreter, agentDir, script)) {
        appLog(QStringLiteral("🔴 PythonBridge: could not start the agent runtime"));
        return false;
    }

    // Kept only as far as a ready frame goes: anything longer is not one.
    QByteArray first;
    KeptHead head(first, qint64(std::strlen(ReadyFrame)));
    const std::optional<Failure> failure = readReply(head);
    if (failure || head.cut() || first != ReadyFrame) {
        appLog(QStringLiteral("🔴 PythonBridge: runtime did not report ready (generation %1)").arg(m_generation.load()));
        stop();
        return false;
    }
    m_didBoot = true;
    appLog(QStringLiteral("🟢 PythonBridge: runtime ready (generation %1)").arg(m_generation.load()));
    return true;
}

bool PythonBridge::launch(const QString &interpreter, const QString &agentDir, const QString &script)
{
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (!makePipe(toChild))
        return false;
    if (!makePipe(fromChild)) {
        closeFd(toChild[0]);
        closeFd(toChild[1]);
        return false;
    }

    const QString folder = m_workingFolder ? m_workingFolder() : QString();
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, fromChild[1], STDOUT_FILENO);
    // Nothing else of this process leaks into the runtime.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    const QByteArray folderBytes = QFile::encodeName(folder);
    if (!folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, folderBytes.constData());

    const QByteArray program = QFile::encodeName(interpreter);
    CStrings argv({program, QFile::encodeName(script)});
    // The runtime sees the project as its home, even before the console
    // anchored one.
    const QString home = ChildEnvironment::projectHome().isEmpty() ? folder : QString();
    CStrings envp(ChildEnvironment::toEntries(ChildEnvironment::forAgentRuntime(agentDir, home)));

    pid_t pid = 0;
    const int error
        = ::posix_spawn(&pid, program.constData(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    closeFd(toChild[0]);
    closeFd(fromChild[1]);
    if (error != 0) {
        closeFd(toChild[1]);
        closeFd(fromChild[0]);
        return false;
    }

    {
        std::lock_guard lock(m_pidMutex);
        m_pid.store(pid);
        m_terminated = false;
    }
    ++m_generation;
    m_toPy = toChild[1];
    m_fromPy = fromChild[0];
    m_readBuffer.clear();
    m_readPos = 0;
    return true;
}

std::optional<PythonBridge::Failure> PythonBridge::writeRequest(const QByteArray &body)
{
    if (m_toPy < 0)
        return Failure{QString::fromLatin1(PipeClosed)};
    QByteArray header = QByteArray::number(body.size());
    header.append('\n');

    // Header and body in order; a short write carries on where it stopped.
    iovec parts[2]
        = {{header.data(), size_t(header.size())}, {const_cast<char *>(body.constData()), size_t(body.size())}};
    int first = 0;
    while (first < 2) {
        const ssize_t written = ::writev(m_toPy, parts + first, 2 - first);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Failure{systemError(errno)};
        }
        size_t left = size_t(written);
        while (first < 2 && left >= parts[first].iov_len) {
            left -= parts[first].iov_len;
            ++first;
        }
        if (first < 2) {
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return std::nullopt;
}

void PythonBridge::emptyReadBuffer()
{
    // resize() keeps the allocation, so the next refill allocates nothing.
    m_readBuffer.resize(0);
    m_readPos = 0;
}

qint64 PythonBridge::readSome(char *into, qint64 wanted)
{
    const qint64 buffered = m_readBuffer.size() - m_readPos;
    if (buffered > 0) {
        const qint64 take = std::min(buffered, wanted);
        std::memcpy(into, m_readBuffer.constData() + m_readPos, size_t(take));
        m_readPos += take;
        if (m_readPos == m_readBuffer.size())
            emptyReadBuffer();
        return take;
    }
    for (;;) {
        const ssize_t got = ::read(m_fromPy, into, size_t(wanted));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return 0; // a broken pipe reads as the end of the stream
    }
}

std::optional<PythonBridge::Failure> PythonBridge::readHeader(qint64 *count)
{
    // On the stack: a request should cost its two system calls and little else.
    char headerBytes[MaxHeaderBytes];
    qsizetype headerSize = 0;
    for (;;) {
        if (m_readPos >= m_readBuffer.size()) {
            // Refill: the header is a few bytes, and its body usually follows
            // in the same read.
            m_readBuffer.resize(ReadChunk);
            m_readPos = 0;
            qint64 got;
            for (;;) {
                got = ::read(m_fromPy, m_readBuffer.data(), size_t(ReadChunk));
                if (got >= 0 || errno != EINTR)
                    break;
            }
            if (got <= 0) {
                emptyReadBuffer();
                return Failure{QString::fromLatin1(Exited)};
            }
            m_readBuffer.resize(got);
        }
        const char c = m_readBuffer.at(m_readPos++);
        if (c == '\n')
            break;
        if (headerSize >= MaxHeaderBytes)
            return Failure{QString::fromLatin1(ProtocolError)};
        headerBytes[headerSize++] = c;
    }
    if (m_readPos >= m_readBuffer.size())
        emptyReadBuffer();
    const QByteArrayView header(headerBytes, headerSize);

    // Blanks and tabs around the digits are allowed, an optional sign, and
    // nothing else (a carriage return is not trimmed).
    qsizetype begin = 0;
    qsizetype end = header.size();
    while (begin < end && (header.at(begin) == ' ' || header.at(begin) == '\t'))
        ++begin;
    while (end > begin && (header.at(end - 1) == ' ' || header.at(end - 1) == '\t'))
        --end;
    bool negative = false;
    if (begin < end && (header.at(begin) == '+' || header.at(begin) == '-')) {
        negative = header.at(begin) == '-';
        ++begin;
    }
    if (begin == end)
        return Failure{QString::fromLatin1(ProtocolError)};
    qint64 value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char c = header.at(i);
        if (c < '0' || c > '9')
            return Failure{QString::fromLatin1(ProtocolError)};
        value = value * 10 + (c - '0');
        if (value > MaxFrameBytes)
            return Failure{QString::fromLatin1(ProtocolError)};
    }
    if (negative && value != 0)
        return Failure{QString::fromLatin1(ProtocolError)};
    *count = value;
    return std::nullopt;
}

std::optional<PythonBridge::Failure> PythonBridge::readReply(ReplySink &sink)
{
    if (m_fromPy < 0)
        return Failure{QString::fromLatin1(PipeClosed)};
    qint64 count = 0;
    if (std::optional<Failure> failure = readHeader(&count))
        return failure;

    // Read in pieces rather than trusting the count up front; the sink
    // decides what it keeps.
    QByteArray chunk(qsizetype(std::min<qint64>(count, ReadChunk)), Qt::Uninitialized);
    for (qint64 done = 0; done < count;) {
        const qint64 got = readSome(chunk.data(), std::min<qint64>(count - done, ReadChunk));
        if (got <= 0)
            return Failure{QString::fromLatin1(Exited)};
        sink.append(QByteArrayView(chunk.constData(), qsizetype(got)));
        done += got;
    }
    return std::nullopt;
}

void PythonBridge::stop()
{
    {
        std::lock_guard lock(m_pidMutex);
        const pid_t pid = m_pid.exchange(0);
        if (pid > 0) {
            ::kill(-pid, SIGTERM);
            reapInBackground(pid);
        }
    }
    closeFd(m_toPy);
    closeFd(m_fromPy);
    m_readBuffer.clear();
    m_readPos = 0;
    m_didBoot = false;
}

std::optional<QString> PythonBridge::findPython3() const
{
    for (const QString &candidate : m_candidates) {
        if (isExecutableFile(candidate))
            return candidate;
    }
    if (m_loginShell.isEmpty() || !isExecutableFile(m_loginShell))
        return std::nullopt;

    // Ask a login shell, which sees the user's own PATH.
    int out[2] = {-1, -1};
    if (!makePipe(out))
        return std::nullopt;
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    const QByteArray shell = QFile::encodeName(m_loginShell);
    CStrings argv({shell, QByteArray("-lc"), QByteArray("command -v python3")});
    CStrings envp(ChildEnvironment::toEntries(ChildEnvironment::forUserTool()));
    pid_t pid = 0;
    const int error
        = ::posix_spawn(&pid, shell.constData(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    closeFd(out[1]);
    if (error != 0) {
        closeFd(out[0]);
        return std::nullopt;
    }
    QByteArray text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(out[0], chunk, sizeof chunk);
        if (got > 0 && text.size() < 64 * 1024)
            text.append(chunk, got);
        else if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    closeFd(out[0]);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
    const QString path = QString::fromUtf8(text).trimmed();
    if (!path.isEmpty() && isExecutableFile(path))
        return path;
    return std::nullopt;
}

// The future and the work it runs are named locals: g++ 12 destroys a
// temporary with an init-capture inside a co_await expression twice.
QCoro::Task<QString> runPythonAsync(PythonBridge &bridge, QString code)
{
    PythonBridge *target = &bridge;
    const auto work = [target, code] { return target->run(code); };
    QFuture<QString> future = QtConcurrent::run(&asyncCallerPool(), work);
    co_await qCoro(future).waitForFinished();
    co_return future.resultCount() > 0 ? future.result() : QString();
}
