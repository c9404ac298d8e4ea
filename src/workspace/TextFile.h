#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What a file looked like on disk when it was read or written, so that a
// later save can tell whether someone else (the agent) changed it meanwhile.
struct TextFileStamp
{
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;

    static TextFileStamp of(const QString &path);
    bool operator==(const TextFileStamp &) const = default;
};

// Whole-file reads and writes of UTF-8 text for the editors. A read is strict:
// bytes that are not valid UTF-8 fail it, so that a file is never converted and
// never written back changed. A write replaces the file atomically.
namespace TextFile {

struct Read
{
    std::optional<QString> text;
    // The user-facing reason when the read failed.
    QString error;
    TextFileStamp stamp;
};

Read read(const QString &path);

struct Written
{
    bool ok = false;
    QString error;
    TextFileStamp stamp;
};

Written write(const QString &path, const QString &text);

// True when the file no longer matches the stamp taken at the last read or
// write (size or modification time changed, created or deleted).
bool changedSince(const QString &path, const TextFileStamp &stamp);

} // namespace TextFile
