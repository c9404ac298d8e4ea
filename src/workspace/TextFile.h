#pragma once

#include "project/ProjectFileReader.h"

#include <QDateTime>
#include <QFuture>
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
// never written back changed. It goes through the project file reader: regular
// files only, links inside the project only (for a file of the project), and
// at most MaxBytes with no line longer than MaxLineLength, else "too large to
// open here". A write replaces the file atomically and never writes through a
// link to a file outside the project.
namespace TextFile {

// What the editors edit without holding the window: more text, or a longer
// line, takes seconds to lay out.
constexpr qint64 MaxBytes = 2 * 1024 * 1024;
constexpr qsizetype MaxLineLength = 64 * 1024;
// What a tab still shows, read-only and without colours, when it is too
// large to edit: room for real logs and dumps (the limit reads "256 MB").
constexpr qint64 MaxViewBytes = 256'000'000;

struct Read
{
    std::optional<QString> text;
    // The user-facing reason when the read failed.
    QString error;
    TextFileStamp stamp;
    ProjectFileReader::Outcome outcome = ProjectFileReader::Outcome::Missing;
    // Too large because of one line, not because of the file's size.
    bool lineTooLong = false;

    bool tooLarge() const { return outcome == ProjectFileReader::Outcome::TooLarge; }
};

Read read(const QString &path);
// A file too large to edit, for a view that only shows it: the same rules
// as read (strict UTF-8, no line over MaxLineLength) up to `cap` bytes, its
// bytes handed to `sink` piece by piece as they are read (a leading byte order
// mark left out) and never held whole. The text stays unset: the read
// succeeded when the outcome is Read. A sink that returns false stops it.
Read readPieces(const QString &path, qint64 cap, const ProjectFileReader::PieceSink &sink);
// Why a file with a line of `length` characters is not opened.
QString lineTooLongMessage(qsizetype length);
// The same on a worker: the window never waits for a large or slow file.
QFuture<Read> readLater(const QString &path);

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
