#pragma once

#include "conversation-model/StoredLine.h"
#include "conversation-model/TerminalLine.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// One saved conversation of a project, one JSON file in .vantle/conversations/.
// The file holds, in this order, "id", "title", "createdAt", "updatedAt" and
// "lines" (each {"text", "style"[, "html"]}), pretty-printed; dates are whole
// seconds in UTC ("2026-01-02T03:04:05Z").
struct SavedConversation
{
    QUuid id;
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;
    QList<StoredLine> lines;
    // The file this record was read from (not part of the file). Deleting and
    // pruning remove this file, not a name worked out again from the fields.
    QString sourceFile;

    // "<whole seconds of createdAt>-<first 8 hex digits of id, upper case>.json".
    static QString fileName(const QUuid &id, const QDateTime &createdAt);
    QString fileName() const { return fileName(id, createdAt); }

    QByteArray encode() const;
    // None when a required member is missing or of the wrong type, or a date
    // is not an internet date-and-time to the whole second.
    static std::optional<SavedConversation> decode(const QByteArray &bytes);

    // The bytes encode() writes, worked out without writing them.
    qint64 encodedSize() const;
    // The bytes one line takes in the file, without the separator after it.
    static qint64 lineSize(const StoredLine &line);
    // The bytes a text takes in the file as a JSON string, quotes included.
    static qint64 stringSize(const QString &text);
    // How many UTF-16 units of `text` from its start take at most `bytes`
    // in the file (quotes not counted); a surrogate pair is never split.
    static qsizetype prefixWithin(const QString &text, qint64 bytes);

    static QString formatDate(const QDateTime &date);
    static std::optional<QDateTime> parseDate(const QString &text);

    // The transcript lines again: fresh ids, no images.
    QList<TerminalLine> terminalLines() const;
    static StoredLine storedLine(const TerminalLine &line);
};

Q_DECLARE_METATYPE(SavedConversation)
