#include "platform/FolderBookmark.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

constexpr QByteArrayView BookmarkPrefix = "vantle-folder:";

bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isAbsolute() && info.isDir();
}

} // namespace

std::optional<QByteArray> FolderBookmark::create(const QString &path)
{
    if (!isFolder(path))
        return std::nullopt;
    return BookmarkPrefix.toByteArray() + QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toUtf8();
}

std::optional<QString> FolderBookmark::resolve(const QByteArray &data)
{
    if (!data.startsWith(BookmarkPrefix))
        return std::nullopt;
    const QString path = QString::fromUtf8(data.mid(BookmarkPrefix.size()));
    if (path.isEmpty() || path.contains(QChar(0)) || !isFolder(path))
        return std::nullopt;
    return path;
}

bool FolderBookmark::startAccess(const QString &path)
{
    return isFolder(path) && ::access(QFile::encodeName(path).constData(), R_OK | X_OK) == 0;
}

void FolderBookmark::stopAccess(const QString &)
{
}
