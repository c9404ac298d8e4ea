#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Stands in for security-scoped bookmarks: the bookmark is the folder's
// absolute path, and "access" is an existence and permission check made when
// the folder is restored. Nothing is held between start and stop.
class FolderBookmark
{
public:
    // Bookmark data for an existing folder; none when `path` is no folder.
    static std::optional<QByteArray> create(const QString &path);
    // The folder a bookmark names; none when the data is unreadable or the folder is gone.
    static std::optional<QString> resolve(const QByteArray &data);
    // True when the folder exists and this user may list and enter it.
    static bool startAccess(const QString &path);
    static void stopAccess(const QString &path);
};
