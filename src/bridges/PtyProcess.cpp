#include "bridges/PtyProcess.h"

#include "bridges/PtyReader.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <algorithm>
#include <thread>
#include <unistd.h>

namespace {

// Reaps `pid` away from the caller's thread: after `hangUp`, the process group
// gets SIGHUP and, when it has not gone within the grace period, SIGKILL.
void reapInBackground(pid_t pid, bool hangUp)
{
    if (hangUp) {
        ::kill(-pid, SIGHUP);
        ::kill(pid, SIGHUP);
    }
    std::thread([pid, hangUp] {
        int status = 0;
        if (hangUp) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PtyProcess::KillGraceMs);
            while (std::chrono::steady_clock::now() < deadline) {
                const pid_t done = ::waitpid(pid, &status, WNOHANG);
                if (done == pid || (done < 0 && errno != EINTR))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
        }
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
}

// The text a child prints when its program does not run, made before the fork.
QByteArray startFailureLine(const QString &program)
{
    return "Could not start " + QFile::encodeName(program) + ".\r\n";
}

// Everything the child needs after the fork, built before it: between fork
// and exec only async-signal-safe calls are allowed.
struct ChildPlan
{
    QByteArray program;
    QByteArray folder;
    QByteArray failure;
    std::vector<QByteArray> argumentBytes;
    std::vector<char *> argv;
    std::vector<QByteArray> environmentBytes;
    std::vector<char *> envp;
    int highestFd = 1024;

    explicit ChildPlan(const PtyLaunch &launch)
        : program(QFile::encodeName(launch.program))
        , folder(QFile::encodeName(launch.workingDirectory))
        , failure(startFailureLine(launch.program))
        , environmentBytes(launch.environment)
    {
        argumentBytes.push_back(program);
        for (const QString &argument : launch.arguments)
            argumentBytes.push_back(argument.toLocal8Bit());
        for (QByteArray &argument : argumentBytes)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (QByteArray &entry : environmentBytes)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            highestFd = int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
    }

    [[noreturn]] void runInChild() const
    {
        // The program's blocked and ignored signals would otherwise carry over.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction byDefault
        {
        };
        byDefault.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal)
            sigaction(signal, &byDefault, nullptr);
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            fail();
        if (::close_range(3, ~0U, 0) != 0) {
            for (int fd = 3; fd < highestFd; ++fd)
                ::close(fd);
        }
        ::execve(program.constData(), argv.data(), envp.data());
        fail();
    }

    [[noreturn]] void fail() const
    {
        [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, failure.constData(), size_t(failure.size()));
        ::_exit(127);
    }
};

} // namespace

PtyProcess::PtyProcess(QObject *parent)
    : QObject(parent)
{
}

PtyProcess::~PtyProcess()
{
    if (isRunning()) {
        const pid_t pid = m_pid;
        closeMaster();
        reapInBackground(pid, true);
    }
}

bool PtyProcess::start(const PtyLaunch &launch)
{
    if (isRunning()) {
        m_errorText = QStringLiteral("A process is running already.");
        return false;
    }
    const ChildPlan plan(launch);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(std::max(1, launch.rows));
    size.ws_col = static_cast<unsigned short>(std::max(1, launch.columns));
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        m_errorText = QStringLiteral("Could not open a terminal: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (pid == 0)
        plan.runInChild();
    // Other children of the program must not inherit the terminal.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_masterFd = master;
    m_pid = pid;
    m_errorText.clear();
    m_reader = new PtyReader(master, this);
    connect(m_reader, &PtyReader::readyRead, this, &PtyProcess::takeOutput);
    m_writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyProcess::flushPending);
    return true;
}

void PtyProcess::write(const QByteArray &bytes)
{
    if (!isRunning() || bytes.isEmpty())
        return;
    m_pending.append(bytes);
    flushPending();
}

void PtyProcess::flushPending()
{
    while (isRunning() && !m_pending.isEmpty()) {
        const ssize_t count = ::write(m_masterFd, m_pending.constData(), size_t(m_pending.size()));
        if (count > 0) {
            m_pending.remove(0, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // The child is not reading: the rest goes when it can take it.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        m_pending.clear();
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void PtyProcess::takeOutput()
{
    const QByteArray bytes = m_reader->take(MaxBytesPerTurn);
    if (!bytes.isEmpty()) {
        emit output(bytes);
        if (!isRunning())
            return;
    }
    if (!m_reader->atEnd())
        return;
    // The child may not be reapable yet, so a thread waits for it.
    const pid_t pid = m_pid;
    closeMaster();
    reapInBackground(pid, false);
    emit finished();
}

void PtyProcess::resize(int rows, int columns)
{
    if (!isRunning())
        return;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(std::max(1, rows));
    size.ws_col = static_cast<unsigned short>(std::max(1, columns));
    ::ioctl(m_masterFd, TIOCSWINSZ, &size);
}

void PtyProcess::setOutputPaused(bool paused)
{
    if (m_reader)
        m_reader->setPaused(paused);
}

void PtyProcess::terminate()
{
    if (!isRunning())
        return;
    const pid_t pid = m_pid;
    closeMaster();
    reapInBackground(pid, true);
    emit finished();
}

void PtyProcess::closeMaster()
{
    delete m_reader;
    m_reader = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    m_pending.clear();
    ::close(m_masterFd);
    m_masterFd = -1;
}
