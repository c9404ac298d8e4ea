#include "bridges/PtyReader.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

void signalEventFd(int fd)
{
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
}

void clearEventFd(int fd)
{
    quint64 count = 0;
    [[maybe_unused]] const auto taken = ::read(fd, &count, sizeof count);
}

} // namespace

// What the reading thread and the owner share; it lives as long as either.
struct PtyReader::Shared
{
    std::mutex mutex;
    std::deque<QByteArray> chunks;
    qsizetype buffered = 0;
    bool ended = false;
    bool stopping = false;
    int terminalFd = -1;
    // Readable while the owner has something to take or the end has come.
    int readyFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Wakes the thread: room was made in a full buffer, or it is to stop.
    int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    ~Shared()
    {
        ::close(readyFd);
        ::close(wakeFd);
    }

    // With the mutex held.
    void append(QByteArray bytes)
    {
        if (buffered == 0 && !ended)
            signalEventFd(readyFd);
        buffered += bytes.size();
        chunks.push_back(std::move(bytes));
    }

    void end()
    {
        const std::lock_guard lock(mutex);
        if (buffered == 0)
            signalEventFd(readyFd);
        ended = true;
    }

    // Waits until the terminal has output and there is room for it; false
    // when the reading is over.
    bool awaitOutput()
    {
        for (;;) {
            bool full = false;
            {
                const std::lock_guard lock(mutex);
                if (stopping)
                    return false;
                full = buffered >= MaxBuffered;
            }
            pollfd fds[2] = {{wakeFd, POLLIN, 0}, {terminalFd, POLLIN, 0}};
            if (::poll(fds, full ? 1 : 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                // A terminal that cannot be waited on is read no more.
                end();
                return false;
            }
            if (fds[0].revents & POLLIN)
                clearEventFd(wakeFd);
            if (!full && fds[1].revents != 0)
                return true;
        }
    }

    void run()
    {
        char buffer[64 * 1024];
        while (awaitOutput()) {
            const ssize_t count = ::read(terminalFd, buffer, sizeof buffer);
            if (count > 0) {
                const std::lock_guard lock(mutex);
                append(QByteArray(buffer, count));
                continue;
            }
            if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            // EIO (or end of file): every holder of the terminal's other
            // side is gone.
            end();
            break;
        }
        ::close(terminalFd);
    }
};

PtyReader::PtyReader(int fd, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->terminalFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    m_readyNotifier = new QSocketNotifier(m_shared->readyFd, QSocketNotifier::Read, this);
    connect(m_readyNotifier, &QSocketNotifier::activated, this, &PtyReader::readyRead);
    if (m_shared->terminalFd < 0 || m_shared->readyFd < 0 || m_shared->wakeFd < 0) {
        m_shared->end();
        return;
    }
    std::thread([shared = m_shared] { shared->run(); }).detach();
}

PtyReader::~PtyReader()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->stopping = true;
    signalEventFd(m_shared->wakeFd);
}

QByteArray PtyReader::take(qsizetype most)
{
    Shared &shared = *m_shared;
    const std::lock_guard lock(shared.mutex);
    const bool wasFull = shared.buffered >= MaxBuffered;
    QByteArray taken;
    taken.reserve(std::min(most, shared.buffered));
    while (!shared.chunks.empty() && taken.size() < most) {
        QByteArray &front = shared.chunks.front();
        const qsizetype room = most - taken.size();
        if (front.size() <= room) {
            taken.append(front);
            shared.chunks.pop_front();
        } else {
            taken.append(front.first(room));
            front.remove(0, room);
        }
    }
    shared.buffered -= taken.size();
    if (shared.buffered == 0 && !shared.ended)
        clearEventFd(shared.readyFd);
    if (wasFull && shared.buffered < MaxBuffered)
        signalEventFd(shared.wakeFd);
    return taken;
}

bool PtyReader::atEnd() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->ended && m_shared->buffered == 0;
}

void PtyReader::setPaused(bool paused)
{
    m_readyNotifier->setEnabled(!paused);
}
