#pragma once

#include "project/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

// File access below one project folder for files that the agent runtime (or
// anyone who cloned the project) can also touch. A relative path is accepted
// only when it stays inside the folder: no absolute paths, no "..", no empty
// or "." components. Writes are atomic (a temporary file in the same folder,
// then a rename over the target) and never follow a symbolic link: a folder on
// the way that is a link refuses the write, and a link at the target itself is
// replaced rather than written through. Missing folders are created one level
// at a time under the same rule. Every operation reports success as a Boolean
// and never throws; callers that ignore failures may.
class ProjectFiles
{
public:
    explicit ProjectFiles(QString root);

    // Files of the current project root, read under the project-root lock now.
    static ProjectFiles current();

    QString root() const { return m_root; }
    // The absolute path of `relative`, or empty when it would leave the folder.
    QString absolutePath(const QString &relative) const;

    // Reads only a regular file that is no link, of at most MaxReadBytes:
    // a FIFO, a device or a link to one is "nothing there", never a wait.
    std::optional<QByteArray> read(const QString &relative) const;
    // The same, with the stamp of the file as it was opened.
    std::optional<QByteArray> read(const QString &relative, FileStamp *stamp) const;
    // The file as strict UTF-8; none when missing, unreadable or not UTF-8.
    std::optional<QString> readText(const QString &relative) const;
    // The stamp of what read() would read, without opening it: none unless
    // a regular file that is no link.
    std::optional<FileStamp> stamp(const QString &relative) const;

    bool write(const QString &relative, const QByteArray &content) const;
    // Like write(), but only when no file of that name exists yet: two writers
    // of the same name never overwrite each other.
    bool createNew(const QString &relative, const QByteArray &content) const;
    // Appends to an existing regular file that is no link; false otherwise.
    bool append(const QString &relative, const QByteArray &content) const;
    bool remove(const QString &relative) const;
    // Creates the folder and its missing parents, refusing links on the way.
    bool makeFolder(const QString &relative) const;
    bool exists(const QString &relative) const;
    // True when `relative` is a folder and no folder on the way, itself
    // included, is a link.
    bool isFolder(const QString &relative) const;

    static constexpr qint64 MaxReadBytes = 16 * 1024 * 1024;
    // The bytes of the regular file at `path` (its last component no link),
    // opened without waiting and read only when it holds at most `maxBytes`.
    static std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes = MaxReadBytes,
                                                     FileStamp *stamp = nullptr);
    // Strict UTF-8; none when the bytes are not.
    static std::optional<QString> decodeText(const QByteArray &bytes);

    // True when `relative` is a plain relative path that stays inside the folder.
    static bool isContainedRelativePath(const QString &relative);
    // True when `name` can be one file name: not empty, no "/", not "." or "..",
    // no control, format (bidirectional controls, zero-width marks) or line
    // and paragraph separator characters, at most 200 bytes. The one check
    // for every name the program writes that came from elsewhere.
    static bool isSafeFileName(const QString &name);

private:
    bool place(const QString &relative, const QByteArray &content, bool replace) const;
    // Walks the folders of `relative` below the root; creates the missing ones
    // when asked. False when one is a link or not a folder.
    bool prepareParents(const QString &relative, bool create) const;

    QString m_root;
};
