/*
 * Reads, writes and removes files below one root, checking the path's text first and the folders
 * on the way next. absolutePath or isContainedRelativePath refuses paths that could leave the
 * root, and prepareParents then walks the folders with lstat, creating missing ones for writes.
 * write and createNew share place, which fills a temporary file and gives it the final name in one
 * step. An object holds only its root and remembers no check, so each call looks at the disk
 * again.
 */
#include "project/ProjectFiles.h"

#include "project/ProjectRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind { missing, folder, file, link, other };

// Uses lstat, so a link to a folder is a link here and not a folder. Any lstat failure, such as a
// denied permission, also counts as missing.
Kind kindOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Kind::missing;
    if (S_ISLNK(info.st_mode))
        return Kind::link;
    if (S_ISDIR(info.st_mode))
        return Kind::folder;
    if (S_ISREG(info.st_mode))
        return Kind::file;
    return Kind::other;
}

} // namespace

ProjectFiles::ProjectFiles(QString root)
    : m_root(QDir::cleanPath(std::move(root)))
{
}

ProjectFiles ProjectFiles::current()
{
    return ProjectFiles(currentProjectRootPath());
}

bool ProjectFiles::isContainedRelativePath(const QString &relative)
{
    // A NUL is refused because system calls end the path there and would act on a shorter one.
    if (relative.isEmpty() || relative.startsWith(u'/') || relative.contains(QChar(0)))
        return false;
    // Empty parts are kept by tokenize, so "a//b" and "a/" fail. "a/../b" fails too, though it
    // would stay inside.
    for (const QStringView part : QStringView(relative).tokenize(u'/')) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool ProjectFiles::isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/'))
        return false;
    // Counts UTF-8 bytes, not characters: 100 times "é" is 200 bytes and passes, 101 times does
    // not. This leaves room below the usual 255-byte limit for the eight characters that place
    // adds to a temporary name.
    if (name.toUtf8().size() > 200)
        return false;
    for (QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph || c == QChar(0x7f))
            return false;
    }
    return true;
}

QString ProjectFiles::absolutePath(const QString &relative) const
{
    // An empty result is the refusal that the callers test for. Only the text is judged here;
    // links are left to prepareParents and kindOf.
    if (m_root.isEmpty() || !isContainedRelativePath(relative))
        return {};
    return m_root + u'/' + relative;
}

// Expects a path that passed isContainedRelativePath. The last part is not looked at: "a/b/c.txt"
// checks a and a/b, and c.txt is the caller's matter. Folders created before a failure stay.
bool ProjectFiles::prepareParents(const QString &relative, bool create) const
{
    const QStringList parts = relative.split(u'/');
    QString path = m_root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += u'/' + parts[i];
        switch (kindOf(path)) {
        case Kind::folder:
            continue;
        case Kind::missing:
            if (!create)
                return false;
            if (::mkdir(QFile::encodeName(path).constData(), 0755) == 0)
                continue;
            // The second kindOf matters because EEXIST is also what mkdir reports when a link or a
            // file took the name.
            if (errno == EEXIST && kindOf(path) == Kind::folder)
                continue; // made by someone else meanwhile
            return false;
        default:
            return false; // a link, a file or something else stands in the way
        }
    }
    return true;
}

std::optional<QByteArray> ProjectFiles::readRegularFile(const QString &path, qint64 maxBytes, FileStamp *stamp)
{
    // O_NOFOLLOW covers only the last component, which is why read walks the parents first.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Each failure after the open has to leave through this, or the descriptor leaks.
    const auto fail = [fd]() -> std::optional<QByteArray> {
        ::close(fd);
        return std::nullopt;
    };
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return fail();
    // Taken before the bytes, so a change during the read is not covered by a newer stamp. It may
    // be filled in even when the read then fails.
    if (stamp)
        *stamp = FileStamp::of(info);
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail();
        if (count == 0)
            break;
        // A file that grows past the cap while it is read is refused too.
        if (bytes.size() + count > maxBytes)
            return fail();
        bytes.append(buffer, count);
    }
    ::close(fd);
    return bytes;
}

std::optional<QByteArray> ProjectFiles::read(const QString &relative) const
{
    return read(relative, nullptr);
}

std::optional<QByteArray> ProjectFiles::read(const QString &relative, FileStamp *stamp) const
{
    const QString path = absolutePath(relative);
    if (path.isEmpty() || !prepareParents(relative, false))
        return std::nullopt;
    return readRegularFile(path, MaxReadBytes, stamp);
}

std::optional<QString> ProjectFiles::readText(const QString &relative) const
{
    const auto bytes = read(relative);
    // Tests for a value, not for content: an empty file gives an empty text, not none.
    if (!bytes)
        return std::nullopt;
    return decodeText(*bytes);
}

std::optional<QString> ProjectFiles::decodeText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Must follow the conversion to QString above, since that is what sets the error state.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<FileStamp> ProjectFiles::stamp(const QString &relative) const
{
    const QString path = absolutePath(relative);
    if (path.isEmpty() || !prepareParents(relative, false))
        return std::nullopt;
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp::of(info);
}

bool ProjectFiles::write(const QString &relative, const QByteArray &content) const
{
    return place(relative, content, true);
}

bool ProjectFiles::createNew(const QString &relative, const QByteArray &content) const
{
    return place(relative, content, false);
}

bool ProjectFiles::place(const QString &relative, const QByteArray &content, bool replace) const
{
    const QString path = absolutePath(relative);
    if (path.isEmpty() || !prepareParents(relative, true))
        return false;
    const Kind target = kindOf(path);
    // A link passes only when replacing, because rename below swaps the link itself for the new
    // file. Without replace, anything at the name refuses the write.
    if (target == Kind::folder || target == Kind::other || (!replace && target != Kind::missing))
        return false;

    const QFileInfo info(path);
    // The temporary sits in the target's folder because link and rename do not work across file
    // systems. For notes.md the name starts with ".notes.md." and ends in six generated
    // characters.
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return false;
    // flush passes Qt's buffered bytes to the system before the file gets its final name;
    // otherwise a reader could open it there with its end missing.
    if (temporary.write(content) != content.size() || !temporary.flush())
        return false;
    // A temporary file starts out accessible to its owner alone. This sets mode 0644, whatever
    // mode a replaced file had.
    temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                             | QFileDevice::ReadOther);
    const QByteArray from = QFile::encodeName(temporary.fileName());
    const QByteArray to = QFile::encodeName(path);
    if (!replace) {
        // link() fails when the name exists, so a file made meanwhile is never replaced.
        return ::link(from.constData(), to.constData()) == 0; // the temporary goes with its object
    }
    // rename() replaces a link at the target with the file; it never writes through it.
    if (::rename(from.constData(), to.constData()) != 0)
        return false;
    // After the rename the temporary name is free again, and automatic removal could delete a file
    // that someone else has since made there.
    temporary.setAutoRemove(false);
    return true;
}

bool ProjectFiles::append(const QString &relative, const QByteArray &content) const
{
    const QString path = absolutePath(relative);
    // Neither the file nor its folders are created, and a link is refused before QFile could
    // follow it.
    if (path.isEmpty() || !prepareParents(relative, false) || kindOf(path) != Kind::file)
        return false;
    QFile file(path);
    // Append keeps the present content; WriteOnly by itself would truncate the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(content) == content.size();
}

bool ProjectFiles::remove(const QString &relative) const
{
    const QString path = absolutePath(relative);
    if (path.isEmpty() || !prepareParents(relative, false))
        return false;
    const Kind target = kindOf(path);
    if (target == Kind::missing || target == Kind::folder)
        return false;
    // unlink removes a link itself and leaves its target alone.
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

bool ProjectFiles::makeFolder(const QString &relative) const
{
    // prepareParents skips the last part, so the added "x" makes it handle the whole path: "a/b"
    // becomes "a/b/x", and a and b are checked or created. Nothing named x is made, and a folder
    // that already exists is a success.
    return isContainedRelativePath(relative) && prepareParents(relative + QStringLiteral("/x"), true);
}

bool ProjectFiles::exists(const QString &relative) const
{
    const QString path = absolutePath(relative);
    // A dangling link exists by this test, as kindOf looks at the entry and not at its target.
    return !path.isEmpty() && kindOf(path) != Kind::missing;
}

bool ProjectFiles::isFolder(const QString &relative) const
{
    // The same added part as in makeFolder, but without creating: a missing folder gives false.
    return isContainedRelativePath(relative) && prepareParents(relative + QStringLiteral("/x"), false);
}
