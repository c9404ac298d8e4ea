#include "bridges/SideChannelFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it goes out of scope.
struct FdCloser
{
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// File times are stamped from a coarse clock that can run a few milliseconds
// behind the one a reader takes its start time from.
constexpr qint64 ClockSlackMs = 50;

} // namespace

SideChannelFolder::SideChannelFolder(QString path)
    : m_path(std::move(path))
{
}

int SideChannelFolder::openFolder() const
{
    if (m_path.isEmpty())
        return -1;
    return ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool SideChannelFolder::exists(const QString &name) const
{
    const FdCloser folder{openFolder()};
    if (folder.fd < 0)
        return false;
    struct stat info
    {
    };
    return ::fstatat(folder.fd, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<QByteArray> SideChannelFolder::take(const QString &name, const QDateTime &notBefore) const
{
    const FdCloser folder{openFolder()};
    if (folder.fd < 0)
        return std::nullopt;
    const QByteArray fileName = QFile::encodeName(name);
    const FdCloser file{::openat(folder.fd, fileName.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
    if (file.fd < 0) {
        // A link (ELOOP) or anything else unreadable under the request's name goes.
        if (errno != ENOENT)
            ::unlinkat(folder.fd, fileName.constData(), 0);
        return std::nullopt;
    }
    struct stat info
    {
    };
    std::optional<QByteArray> content;
    if (::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= MaxRequestBytes) {
        const qint64 modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        if (modifiedMs + ClockSlackMs >= notBefore.toMSecsSinceEpoch()) {
            QByteArray bytes;
            char buffer[16 * 1024];
            ssize_t count = 0;
            while ((count = ::read(file.fd, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
                if (count > 0)
                    bytes.append(buffer, count);
                if (bytes.size() > MaxRequestBytes)
                    break;
            }
            if (count == 0 && bytes.size() <= MaxRequestBytes)
                content = bytes;
        }
    }
    ::unlinkat(folder.fd, fileName.constData(), 0);
    return content;
}

bool SideChannelFolder::write(const QString &name, const QByteArray &content) const
{
    const FdCloser folder{openFolder()};
    if (folder.fd < 0)
        return false;
    const FdCloser file{::openat(folder.fd, QFile::encodeName(name).constData(),
                                 O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (file.fd < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(file.fd, 0) != 0)
        return false;
    ssize_t written = 0;
    do {
        written = ::write(file.fd, content.constData(), size_t(content.size()));
    } while (written < 0 && errno == EINTR);
    return written == content.size();
}
