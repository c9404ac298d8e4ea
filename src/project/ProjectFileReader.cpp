/*
 * Reads a file in pieces under a size cap and, when a folder is set, only if the path with its
 * links resolved lies below it. readPieces does the work: resolve, check, open without following
 * links, check the open file, read. read gathers its pieces, readText decodes what read returned,
 * and the two Later methods run a copy of the reader on the thread pool. Failures travel as an
 * Outcome with sizes and system text, and become a sentence only when message() is called.
 */
#include "project/ProjectFileReader.h"

#include "project/ProjectRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Caps count in binary units while the messages format in SI units, so a cap of 8 MiB (8388608
// bytes) is shown to the user as about 8.4 MB.
constexpr qint64 MiB = 1024 * 1024;

QString readerText(const char *text)
{
    return QCoreApplication::translate("ProjectFileReader", text);
}

// Shared by Result and TextResult, so both word a failure alike. The switch has no default, which
// lets a compiler warn when an Outcome is added without a sentence here.
QString failureMessage(ProjectFileReader::Outcome outcome, qint64 size, qint64 cap, const QString &systemError)
{
    using Outcome = ProjectFileReader::Outcome;
    switch (outcome) {
    case Outcome::Read:
        return {};
    case Outcome::Missing:
        return readerText("The file doesn't exist.");
    case Outcome::NotAFile:
        return readerText("This is not a regular file (a folder, pipe or device), so it isn't opened here.");
    case Outcome::OutsideProject:
        return readerText("This link leads outside the project, so it isn't opened here.");
    case Outcome::TooLarge:
        return ProjectFileReader::tooLargeMessage(size, cap);
    case Outcome::Unreadable:
        return systemError.isEmpty() ? readerText("The file can't be read.")
                                     : readerText("The file can't be read: %1.").arg(systemError);
    case Outcome::NotText:
        return readerText("The file isn't valid UTF-8 text.");
    }
    return {};
}

// The file's path with every link resolved; empty when it does not resolve
// (missing, a broken link, a loop).
QString canonicalPath(const QString &path)
{
    // With a null buffer realpath allocates the result itself, so it must be freed after decoding.
    // Every component has to exist, so a file yet to be created gives an empty path.
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
    ::free(resolved);
    return result;
}

// A size of -1 means that the size is not known, and tooLargeMessage then names only the limit.
ProjectFileReader::Result failed(ProjectFileReader::Outcome outcome, qint64 cap, qint64 size = -1,
                                 QString systemError = {})
{
    ProjectFileReader::Result result;
    result.outcome = outcome;
    result.cap = cap;
    result.size = size;
    result.systemError = std::move(systemError);
    return result;
}

} // namespace

qint64 ProjectFileReader::capFor(Kind kind)
{
    switch (kind) {
    case Kind::EditorText:
        return 8 * MiB;
    case Kind::Spec:
        return 8 * MiB;
    case Kind::Notebook:
        return 64 * MiB;
    case Kind::Markdown:
        return 4 * MiB;
    case Kind::Picture:
        return 64 * MiB;
    case Kind::Conversation:
        return 4 * MiB;
    case Kind::SmallText:
        return 1 * MiB;
    }
    return 1 * MiB;
}

QString ProjectFileReader::tooLargeMessage(qint64 size, qint64 cap)
{
    const QLocale locale;
    // Reached when a file passed the size check but grew past the cap during the read, so that its
    // full size was never learned.
    if (size < 0)
        return readerText("This file is too large to open here (the limit is %1).")
            .arg(locale.formattedDataSize(cap, 1, QLocale::DataSizeSIFormat));
    return readerText("This file is too large to open here (%1; the limit is %2).")
        .arg(locale.formattedDataSize(size, 1, QLocale::DataSizeSIFormat),
             locale.formattedDataSize(cap, 1, QLocale::DataSizeSIFormat));
}

QString ProjectFileReader::Result::message() const
{
    return failureMessage(outcome, size, cap, systemError);
}

QString ProjectFileReader::TextResult::message() const
{
    return failureMessage(outcome, size, cap, systemError);
}

ProjectFileReader::ProjectFileReader(Kind kind, QString confiningFolder)
    : ProjectFileReader(capFor(kind), std::move(confiningFolder))
{
}

ProjectFileReader::ProjectFileReader(qint64 cap, QString confiningFolder)
    : m_cap(cap)
    , m_folder(std::move(confiningFolder))
{
}

// The root is taken once, here. A reader made before the user switches projects stays confined to
// the earlier one.
ProjectFileReader ProjectFileReader::inCurrentProject(Kind kind)
{
    return ProjectFileReader(kind, currentProjectRootPath());
}

ProjectFileReader ProjectFileReader::userChosen(Kind kind)
{
    // The empty folder is what makes readPieces skip the confinement check and open the resolved
    // path directly.
    return ProjectFileReader(kind, QString());
}

// The test goes by the path's text on purpose. A link /p/notes that points to /etc/hosts lies in
// project /p by name, so it is confined and then refused; testing the resolved path would take it
// for a file from elsewhere and follow it. With no project open the root is empty and the reader
// is unconfined.
ProjectFileReader ProjectFileReader::forOpening(Kind kind, const QString &path)
{
    const QString root = currentProjectRootPath();
    return ProjectFileReader(kind, liesBelowByName(path, root) ? root : QString());
}

bool ProjectFileReader::liesBelowByName(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // A relative path is taken from the folder, an absolute one stays as it is. Cleaning removes
    // ".." first, so /p/../etc/x becomes /etc/x and does not pass as below /p.
    const QString cleaned = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    // The path may spell the folder as given or with its links resolved, so a match with either
    // counts. The added slash keeps /home/ab/x from matching the folder /home/a; "/" already ends
    // in one.
    for (const QString &base : {QDir::cleanPath(QDir(folder).absolutePath()), canonicalPath(folder)}) {
        if (!base.isEmpty() && cleaned.startsWith(base == u"/" ? base : base + u'/'))
            return true;
    }
    return false;
}

bool ProjectFileReader::linkLeadsOutside(const QString &path, const QString &folder)
{
    if (!liesBelowByName(path, folder))
        return false;
    const QString absolute = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    struct stat info
    {
    };
    // lstat looks at the entry itself, so a dangling link counts as existing and is reported as
    // leading outside. For a new file the parent is tested instead, and it may be the folder
    // itself, which resolvesInside does not count as inside; hence the extra comparison below.
    if (::lstat(QFile::encodeName(absolute).constData(), &info) == 0) {
        // An existing entry: where it resolves to (a dangling link resolves nowhere).
        return !resolvesInside(absolute, folder);
    }
    // A new file: where its folder resolves to.
    return !resolvesInside(QFileInfo(absolute).absolutePath(), folder)
           && canonicalPath(QFileInfo(absolute).absolutePath()) != canonicalPath(folder);
}

ProjectFileReader ProjectFileReader::withCap(qint64 cap) const
{
    return ProjectFileReader(cap, m_folder);
}

// Resolving both sides makes links in the folder's own path harmless to the comparison. The folder
// is not inside itself.
bool ProjectFileReader::resolvesInside(const QString &path, const QString &folder)
{
    const QString resolved = canonicalPath(path);
    const QString base = canonicalPath(folder);
    if (resolved.isEmpty() || base.isEmpty())
        return false;
    return resolved.startsWith(base == u"/" ? base : base + u'/');
}

// Opens `path`, which lies in `folder` (both without links), one folder at a
// time from `folder` down, following no link: a folder swapped for a link
// after the path was resolved fails with ELOOP or ENOTDIR instead of leading
// elsewhere.
int ProjectFileReader::openBeneath(const QString &folder, const QString &path)
{
    const QString base = folder == u"/" ? folder : folder + u'/';
    if (folder.isEmpty() || !path.startsWith(base)) {
        // EXDEV is this function's own signal for "not below the folder"; readPieces turns it into
        // OutsideProject.
        errno = EXDEV;
        return -1;
    }
    const QStringList parts = path.mid(base.size()).split(u'/', Qt::SkipEmptyParts);
    // O_NOFOLLOW does not stop "..", which is no link, so such parts are refused before anything
    // is opened.
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral("."))) {
        errno = EXDEV;
        return -1;
    }
    int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Opens all parts but the last as folders: for /p/a/b/c.txt below /p these are a and b. The
    // loop ends at the first failure, when the previous descriptor is already closed.
    for (qsizetype i = 0; dir >= 0 && i + 1 < parts.size(); ++i) {
        const int next = ::openat(dir, QFile::encodeName(parts[i]).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // close may change errno, so the value from openat is kept across it; readPieces picks its
        // outcome by it.
        const int error = errno;
        ::close(dir);
        errno = error;
        dir = next;
    }
    if (dir < 0)
        return -1;
    const int fd = ::openat(dir, QFile::encodeName(parts.last()).constData(),
                            O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(dir);
    errno = error;
    // The caller owns the descriptor and must still check what kind of file it is, as nothing here
    // does.
    return fd;
}

ProjectFileReader::Result ProjectFileReader::read(const QString &path) const
{
    QByteArray bytes;
    Result result = readPieces(path, [&bytes](QByteArrayView piece) {
        bytes.append(piece);
        return true;
    });
    // Bytes are handed over only on success, so a file that fails halfway leaves no partial
    // content in the result.
    if (result.ok()) {
        result.size = bytes.size();
        result.bytes = std::move(bytes);
    }
    return result;
}

ProjectFileReader::Result ProjectFileReader::readPieces(const QString &path, const PieceSink &sink) const
{
    // The links resolved first, so that the file opened below is the one the
    // confinement was checked for (no link left to follow on the way).
    const QString resolved = canonicalPath(path);
    if (resolved.isEmpty())
        return failed(Outcome::Missing, m_cap); // also a broken link or a loop of links
    // The folder is resolved here and again for openBeneath, because the file's path is already
    // free of links and openBeneath compares the two as text.
    if (!m_folder.isEmpty() && !resolvesInside(resolved, m_folder))
        return failed(Outcome::OutsideProject, m_cap);

    // Without blocking: a FIFO opens at once and is then refused as no regular file.
    const int fd = m_folder.isEmpty()
                       ? ::open(QFile::encodeName(resolved).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)
                       : openBeneath(canonicalPath(m_folder), resolved);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return failed(Outcome::Missing, m_cap);
        if (error == ELOOP || error == ENOTDIR) // swapped for a link since it was resolved
            return failed(Outcome::NotAFile, m_cap);
        if (error == EXDEV)
            return failed(Outcome::OutsideProject, m_cap);
        return failed(Outcome::Unreadable, m_cap, -1, QString::fromLocal8Bit(std::strerror(error)));
    }
    // From here on every return closes the descriptor through this guard.
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat info
    {
    };
    // Asks the open descriptor and not the path, so the type and size belong to the very file that
    // is read below.
    if (::fstat(fd, &info) != 0)
        return failed(Outcome::Unreadable, m_cap, -1, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        return failed(Outcome::NotAFile, m_cap);
    // A file of exactly the cap is accepted.
    if (info.st_size > m_cap)
        return failed(Outcome::TooLarge, m_cap, info.st_size);

    // Never more than the cap and one byte: a file that grows while it is
    // read is too large too.
    qint64 total = 0;
    char buffer[64 * 1024];
    for (;;) {
        // With a cap of 100 and a file of 100 bytes, room is 101, then 1, and the second read
        // returns 0, which ends the loop. If the file has grown, the extra byte takes the total
        // over the cap. Room stays at least 1 because total never exceeds the cap.
        const qint64 room = m_cap + 1 - total;
        const ssize_t count = ::read(fd, buffer, size_t(qMin<qint64>(room, sizeof buffer)));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failed(Outcome::Unreadable, m_cap, info.st_size, QString::fromLocal8Bit(std::strerror(errno)));
        if (count == 0)
            break;
        // The piece that crosses the cap does not reach the sink, and the size is left unknown
        // because the rest was not read.
        if (total + count > m_cap)
            return failed(Outcome::TooLarge, m_cap);
        total += count;
        if (!sink(QByteArrayView(buffer, count)))
            break;
    }
    Result result;
    result.outcome = Outcome::Read;
    // The bytes handed to the sink, which is less than the size on disk when the sink stopped
    // early.
    result.size = total;
    result.cap = m_cap;
    return result;
}

ProjectFileReader::TextResult ProjectFileReader::readText(const QString &path, bool keepByteOrderMark) const
{
    Result raw = read(path);
    TextResult text;
    text.outcome = raw.outcome;
    text.size = raw.size;
    text.cap = raw.cap;
    text.systemError = raw.systemError;
    if (!raw.ok())
        return text;
    // Stateless makes a multi-byte character cut off at the end of the file an error; otherwise
    // the decoder would hold it back and wait for more input.
    QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless;
    if (keepByteOrderMark)
        flags |= QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
    text.text = decoder.decode(raw.bytes);
    // The error state is known only after decode has been turned into a string. The text then
    // holds replacement characters, so it is cleared.
    if (decoder.hasError()) {
        text.text.clear();
        text.outcome = Outcome::NotText;
    }
    return text;
}

QFuture<ProjectFileReader::Result> ProjectFileReader::readLater(const QString &path) const
{
    // The reader and the path are captured by value, so the caller may destroy its own before the
    // worker starts.
    return QtConcurrent::run([reader = *this, path] { return reader.read(path); });
}

QFuture<ProjectFileReader::TextResult> ProjectFileReader::readTextLater(const QString &path,
                                                                        bool keepByteOrderMark) const
{
    // Decoding happens on the worker as well as reading.
    return QtConcurrent::run(
        [reader = *this, path, keepByteOrderMark] { return reader.readText(path, keepByteOrderMark); });
}
