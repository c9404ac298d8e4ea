#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Request and answer files in a project's ".vantle" folder that the agent
// runtime, or anyone who cloned the project, can also touch. Nothing here
// follows a symbolic link: a ".vantle" that is a link holds nothing, and a
// link at a file's own name is never read or written through. Nothing waits:
// a FIFO or device under a request's name is removed unread.
class SideChannelFolder
{
public:
    static constexpr qint64 MaxRequestBytes = 1024 * 1024;

    explicit SideChannelFolder(QString path);

    QString path() const { return m_path; }

    // Whether something exists under `name` (a link counts).
    bool exists(const QString &name) const;

    // Takes the request file `name`: reads it and removes it, whatever it
    // holds. Nothing when it is missing, is not a regular file of at most
    // MaxRequestBytes, or was last written before `notBefore` (a request left
    // from before its reader started, or planted, is removed unread).
    std::optional<QByteArray> take(const QString &name, const QDateTime &notBefore) const;

    // Writes `content` to `name` in one write, replacing a regular file of
    // that name. False when the folder or the file is a link, or anything fails.
    bool write(const QString &name, const QByteArray &content) const;

private:
    // The folder opened without following a link; -1 when that fails.
    int openFolder() const;

    QString m_path;
};
