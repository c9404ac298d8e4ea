#pragma once

#include "conversation-model/PdfText.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What one picked file gives for the next request, worked out off the
// window's thread: a picture, its text, or the word that only the agent
// runtime's document extractor can read it.
struct AttachmentExtraction
{
    enum class Kind {
        Image, // mediaType and bytes
        Text, // text, and whether the file was longer than was read
        NeedsRuntime, // an office or OpenDocument file none of the local readings took
        Failed,
    };

    // Text files are read only this far: well past the character cap even
    // for text of many bytes per character.
    static constexpr qint64 MaxTextBytes = qint64(16) * 200001;
    // PDF and office files are handed to their readers whole, so a larger one
    // is refused before any reading.
    static constexpr qint64 MaxDocumentBytes = qint64(256) * 1024 * 1024;

    Kind kind = Kind::Failed;
    QString mediaType;
    QByteArray bytes;
    QString text;
    bool cut = false;
    QString reason; // why a failed file was not read, when there is more to say than that

    // Reads the file at `path`. `maxChars` bounds how much of a PDF's text
    // layer is read; `progress` hears of each page a scan is read from.
    static AttachmentExtraction run(const QString &path, qsizetype maxChars, const PdfText::Progress &progress = {});
    // The same, never throwing: a reader that fails in any way gives a
    // failed outcome with its reason.
    static AttachmentExtraction runSettled(const QString &path, qsizetype maxChars,
                                           const PdfText::Progress &progress = {});
    static AttachmentExtraction failed(const QString &reason);

    // The two-line program that has the runtime print the document's text;
    // the path travels base64-encoded, so no quote or line break in it can
    // change the program.
    static QString extractorProgram(const QString &path);
    // The runtime's printed output as the document's text; none when it is
    // a traceback or the bridge's own failure line.
    static std::optional<QString> extractorText(const QString &output);
};
