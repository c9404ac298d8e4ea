#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// Questions about the files of the current project, answerable from any
// thread. Each call copies the project root (project/ProjectRoot.h) once, under
// its lock, and walks the file system without holding anything. None of them
// fails: an unreadable root or entry only shrinks the answer.
//
// The walks skip hidden entries (names beginning with "."), and never follow a
// symbolic link into a folder: a link is an entry of its own, not a directory.

// Folder names listProjectFiles never enters, at any depth: dependency,
// cache, history and side-channel folders. Built once.
const QSet<QString> &excludedProjectFolders();

// True when a folder on the way of the project-relative path `relative`,
// or its last component, is one of the excluded folders: what the walks
// never enter is never written by a transfer into the project either.
bool liesInExcludedFolder(const QString &relative);

// The path of `url` below the project root, both sides with symbolic links
// resolved; the last path component of `url` when it does not lie below the
// root (the root itself included).
QString projectRelativePath(const QUrl &url);

// The path of `path` below `base`, both with symbolic links resolved; the
// last path component of `path` when it does not lie below `base`.
QString relativePathBelow(const QString &path, const QString &base);

// True when `path`, with symbolic links resolved, lies below `folder` (also
// resolved); the folder itself is not below itself.
bool liesBelowFolder(const QString &path, const QString &folder);

// Every entry of `folder` that is no folder, at any depth, in walk order;
// the excluded folders are never entered (also when `folder` is no project).
QList<QUrl> listFilesOutsideExcludedFolders(const QString &folder);

// The project's files of at most `maxFileSize` bytes, folders left out and
// the excluded folders never walked; in walk order.
QList<QUrl> listProjectFiles(qint64 maxFileSize);

// One file of listProjectFileEntries.
struct ProjectFileEntry
{
    QString path;
    // Below the project root; for a link, the path of what it leads to
    // below the root (as projectRelativePath gives it).
    QString relative;
    // The modification time in ms since the epoch, a link's of its target
    // (as QFileInfo::lastModified gives it); none when it cannot be read.
    std::optional<qint64> modifiedMsecs;
};

// The files of listProjectFiles, in the same order, with their relative
// paths and dates read in the same walk: one lstat per entry, and one stat
// more per link.
QList<ProjectFileEntry> listProjectFileEntries(qint64 maxFileSize);

// True only when `url` names a directory (a link to one is not).
bool urlIsDirectory(const QUrl &url);

// Every regular file of the project (nothing excluded but hidden entries),
// sorted by file name in code-point order; equal names keep walk order.
QList<QUrl> listCurrentProjectFiles();

// The files of listCurrentProjectFiles whose extension is "html" or "htm",
// in any case.
QList<QUrl> listCurrentProjectHTMLFiles();
