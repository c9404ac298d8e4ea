#include "project/ProjectListing.h"

#include "project/ProjectRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// What the walk knows of one entry, read without following a symbolic link.
struct Entry
{
    QString path;
    QString name;
    std::optional<struct stat> status; // none when it cannot be read
};

bool isDirectory(const Entry &entry)
{
    return entry.status && S_ISDIR(entry.status->st_mode);
}

std::optional<struct stat> statusOf(const QString &path)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

enum class Descend { Yes, No };

// The names in `folder` but "." and "..", in code-unit order (the order of
// QDir::Name), each with its status read without following a link. Read
// straight from the folder: one lstat per entry and no file-info objects.
// The folder is opened only as a folder, so a FIFO put in its place never
// blocks the walk, and through a link only when `followLink` (the folder a
// walk starts from; the folders below were found to be no links).
std::vector<std::pair<QString, std::optional<struct stat>>> folderEntries(const QString &folder, bool followLink)
{
    std::vector<std::pair<QString, std::optional<struct stat>>> entries;
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return entries;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return entries;
    }
    while (const dirent *item = ::readdir(dir)) {
        const char *raw = item->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        struct stat status
        {
        };
        std::optional<struct stat> read;
        if (::fstatat(fd, raw, &status, AT_SYMLINK_NOFOLLOW) == 0)
            read = status;
        entries.emplace_back(QFile::decodeName(raw), read);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return entries;
}

// Depth first, every folder right after its own entry, names in sorted order
// within a folder. Hidden entries are neither visited nor entered; folders
// are entered only when the visitor asks for it.
void walk(const QString &folder, const std::function<Descend(const Entry &)> &visit, bool top = true)
{
    for (auto &[name, status] : folderEntries(folder, top)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        Entry entry{folder + QLatin1Char('/') + name, name, status};
        if (visit(entry) == Descend::Yes && isDirectory(entry))
            walk(entry.path, visit, false);
    }
}

// Every entry below `folder` that is no folder, in walk order; folders of an
// excluded name are pruned, never walked.
void walkOutsideExcludedFolders(const QString &folder, const std::function<void(const Entry &)> &visitFile)
{
    const QSet<QString> &excluded = excludedProjectFolders();
    walk(folder, [&](const Entry &entry) {
        if (isDirectory(entry))
            return excluded.contains(entry.name) ? Descend::No : Descend::Yes;
        visitFile(entry);
        return Descend::No;
    });
}

qint64 sizeOf(const Entry &entry)
{
    return entry.status ? qint64(entry.status->st_size) : 0;
}

// The root as read at this moment; empty when it is no local folder.
QString rootFolder()
{
    const QUrl root = currentProjectRoot();
    if (!root.isLocalFile())
        return {};
    return QDir::cleanPath(root.toLocalFile());
}

// `path` with every symbolic link resolved. A path that does not exist keeps
// its missing tail after the resolved form of the part that does.
QString resolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QString missingTail;
    for (;;) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return missingTail.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + missingTail);
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QDir::cleanPath(path);
        const QString name = existing.mid(slash + 1);
        missingTail = missingTail.isEmpty() ? name : name + QLatin1Char('/') + missingTail;
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

QString lastPathComponent(const QUrl &url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    const QString cleaned = QDir::cleanPath(path);
    if (cleaned == u"/")
        return cleaned;
    return cleaned.mid(cleaned.lastIndexOf(QLatin1Char('/')) + 1);
}

// Visits each file below the project root, outside the excluded folders, of
// at most `maxFileSize` bytes, with the root; nothing without a project.
template<typename Visit>
void walkProjectFilesUpTo(qint64 maxFileSize, Visit visit)
{
    const QString root = rootFolder();
    if (root.isEmpty())
        return;
    walkOutsideExcludedFolders(root, [&](const Entry &entry) {
        if (sizeOf(entry) <= maxFileSize)
            visit(root, entry);
    });
}

} // namespace

const QSet<QString> &excludedProjectFolders()
{
    static const QSet<QString> folders{QStringLiteral("vendor"),      QStringLiteral("usage_logs"),
                                       QStringLiteral("__pycache__"), QStringLiteral("node_modules"),
                                       QStringLiteral(".git"),        QStringLiteral(".vantle")};
    return folders;
}

bool liesInExcludedFolder(const QString &relative)
{
    // Asked for each entry of a laptop listing: the components are views,
    // compared against the few names, with no list or strings made.
    const QSet<QString> &excluded = excludedProjectFolders();
    for (const QStringView part : QStringView(relative).tokenize(QLatin1Char('/'))) {
        for (const QString &name : excluded)
            if (part == name)
                return true;
    }
    return false;
}

QString relativePathBelow(const QString &path, const QString &base)
{
    const QString resolved = resolvedPath(path);
    const QString prefix = resolvedPath(base) + QLatin1Char('/');
    if (resolved.startsWith(prefix))
        return resolved.mid(prefix.size());
    return lastPathComponent(QUrl::fromLocalFile(path));
}

bool liesBelowFolder(const QString &path, const QString &folder)
{
    return resolvedPath(path).startsWith(resolvedPath(folder) + QLatin1Char('/'));
}

QString projectRelativePath(const QUrl &url)
{
    if (url.isLocalFile())
        return relativePathBelow(url.toLocalFile(), currentProjectRootPath());
    return lastPathComponent(url);
}

QList<QUrl> listFilesOutsideExcludedFolders(const QString &folder)
{
    QList<QUrl> files;
    walkOutsideExcludedFolders(QDir::cleanPath(folder),
                               [&](const Entry &entry) { files.append(QUrl::fromLocalFile(entry.path)); });
    return files;
}

QList<QUrl> listProjectFiles(qint64 maxFileSize)
{
    QList<QUrl> files;
    walkProjectFilesUpTo(maxFileSize,
                         [&](const QString &, const Entry &entry) { files.append(QUrl::fromLocalFile(entry.path)); });
    return files;
}

QList<ProjectFileEntry> listProjectFileEntries(qint64 maxFileSize)
{
    QList<ProjectFileEntry> files;
    walkProjectFilesUpTo(maxFileSize, [&](const QString &root, const Entry &entry) {
        ProjectFileEntry file{entry.path, {}, std::nullopt};
        std::optional<struct stat> dated = entry.status;
        if (entry.status && S_ISLNK(entry.status->st_mode)) {
            // A link is named by where it leads and dated by its target.
            file.relative = relativePathBelow(entry.path, currentProjectRootPath());
            struct stat target
            {
            };
            dated = ::stat(QFile::encodeName(entry.path).constData(), &target) == 0 ? std::optional(target) : std::nullopt;
        } else {
            file.relative = entry.path.mid(root.size() + 1);
        }
        if (dated)
            file.modifiedMsecs = qint64(dated->st_mtim.tv_sec) * 1000 + dated->st_mtim.tv_nsec / 1'000'000;
        files.append(std::move(file));
    });
    return files;
}

bool urlIsDirectory(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const auto status = statusOf(url.toLocalFile());
    return status && S_ISDIR(status->st_mode);
}

QList<QUrl> listCurrentProjectFiles()
{
    const QString root = rootFolder();
    if (root.isEmpty())
        return {};
    // Sorted on the names' code points: upper case before lower case, and
    // characters beyond the 16-bit range after every other.
    std::vector<std::pair<QList<uint>, QUrl>> found;
    walk(root, [&](const Entry &entry) {
        if (entry.status && S_ISREG(entry.status->st_mode))
            found.emplace_back(entry.name.toUcs4(), QUrl::fromLocalFile(entry.path));
        return Descend::Yes;
    });
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QUrl> files;
    files.reserve(qsizetype(found.size()));
    for (auto &item : found)
        files.append(std::move(item.second));
    return files;
}

QList<QUrl> listCurrentProjectHTMLFiles()
{
    QList<QUrl> pages;
    for (const QUrl &file : listCurrentProjectFiles()) {
        const QString extension = QFileInfo(file.toLocalFile()).suffix().toLower();
        if (extension == u"html" || extension == u"htm")
            pages.append(file);
    }
    return pages;
}
