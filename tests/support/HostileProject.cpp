/*
 * Fills a project folder with entries that are awkward to open, such as pipes, device links, link
 * chains and oversized files, and keeps tests from hanging on them. Each pipe made by fifo() is
 * remembered so that releaseFifos() can unblock a reader stuck on it. returnsWithin(), Rescue and
 * the destructor all rely on that.
 */
#include "support/HostileProject.h"

#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vantle::test {

HostileProject::HostileProject(QString root)
    : m_root(std::move(root))
{
}

HostileProject::~HostileProject()
{
    releaseFifos();
}

QString HostileProject::filePath(const QString &relative) const
{
    // Creates the parent folders as a side effect, so the other helpers can plant at nested paths
    // directly.
    const QString path = m_root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

bool HostileProject::link(const QString &relative, const QString &target) const
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(filePath(relative)).constData()) == 0;
}

bool HostileProject::fifo(const QString &relative)
{
    const QString path = filePath(relative);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        return false;
    m_fifos.append(path);
    return true;
}

// With prefix "l", count 3 and target "t" this makes l1 -> l2, l2 -> l3 and l3 -> t, so following
// l1 takes three hops.
bool HostileProject::linkChain(const QString &prefix, int count, const QString &target) const
{
    for (int i = 1; i <= count; ++i) {
        const QString next = i == count ? target : prefix + QString::number(i + 1);
        if (!link(prefix + QString::number(i), next))
            return false;
    }
    return true;
}

QStringList HostileProject::plantUnopenable(const QString &suffix, const QString &outsideFile, qint64 hugeSize)
{
    const auto name = [&](const char *kind) { return QString::fromLatin1(kind) + u'.' + suffix; };
    QFile huge(filePath(name("huge")));
    // The chain stops at the first failure and the caller gets an empty list, though entries
    // already made stay on disk.
    const bool made = fifo(name("pipe")) && link(name("zero"), QStringLiteral("/dev/zero"))
                      && link(name("outside"), outsideFile) && QDir().mkpath(filePath(name("folder")))
                      && huge.open(QIODevice::WriteOnly) && huge.resize(hugeSize);
    if (!made)
        return {};
    return {name("pipe"), name("zero"), name("outside"), name("folder"), name("huge")};
}

bool HostileProject::writeDated(const QString &relative, const QByteArray &content, const QDateTime &when) const
{
    QFile file(filePath(relative));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    // The buffered bytes first: writing them on close would date the file now.
    return file.flush() && file.setFileTime(when, QFileDevice::FileModificationTime);
}

bool HostileProject::returnsWithin(int timeoutMs, const std::function<void()> &work)
{
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    const bool inTime = pollUntil([&] { return done.load(); }, timeoutMs);
    // The verdict is already fixed; this only frees the worker, which uses locals of this function
    // and must be joined. The release is repeated because the work may open a pipe again later.
    // Work blocked on something other than these pipes keeps this waiting.
    while (!done) {
        releaseFifos();
        pollUntil([&] { return done.load(); }, 50);
    }
    worker.join();
    return inTime;
}

// A watchdog for work done on the test's own thread: it releases the pipes once if the timeout
// passes before destruction. The project must outlive it.
HostileProject::Rescue::Rescue(const HostileProject &project, int timeoutMs)
    : m_thread([this, &project, timeoutMs] {
        if (!pollUntil([this] { return m_done.load(); }, timeoutMs))
            project.releaseFifos();
    })
{
}

HostileProject::Rescue::~Rescue()
{
    // Ends the watchdog's poll early, so the join need not last the whole timeout.
    m_done = true;
    m_thread.join();
}

void HostileProject::releaseFifos() const
{
    // Opening the writing end, and closing it at once, ends a reader's wait
    // with end of file; with no reader there this fails and does nothing.
    for (const QString &path : m_fifos) {
        // O_NONBLOCK makes the open fail at once when nobody is reading, where a plain open for
        // writing would itself block.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace vantle::test
