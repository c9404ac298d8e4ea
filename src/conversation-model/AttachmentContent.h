#pragma once

#include "images/ImageThumbnail.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>

#include <optional>

// Turns a file the user hands to the conversation into what the agent runtime
// can take: a compact picture, or the file's text. Nothing here reports an
// error; a failure is an absent result and the caller moves on.
class AttachmentContent
{
public:
    // Pictures travel with their longer side at most this many pixels.
    static constexpr int MaxImagePixelSize = 1568;
    // Formats that cannot decode at a reduced size are refused above this.
    static constexpr qint64 MaxDecodedPixels = ImageThumbnail::MaxDecodedPixels;

    // Lower-case extensions of files attached as pictures.
    static const QSet<QString> &imageFileExtensions();
    // Lower-case extensions of office and OpenDocument files.
    static const QSet<QString> &officeDocumentExtensions();

    // The picture re-encoded as JPEG (quality 0.85), upright, its longer side
    // shrunk to `maxPixelSize` when larger (never enlarged); none when the
    // bytes are not a picture that can be decoded and encoded.
    // HEIC and HEIF pictures are decoded here too. The picture is decoded
    // straight to its reduced size where the format allows it.
    static std::optional<QByteArray> jpegThumbnail(const QByteArray &data, int maxPixelSize);

    // A HEIC or HEIF picture decoded upright; a null image for anything else.
    static QImage decodeHeif(const QByteArray &data);

    // What the bytes' first bytes say they are, among the pictures the agent
    // takes as they are: PNG, JPEG, GIF or WebP.
    struct PictureKind
    {
        QString mediaType;
        QString extension;
    };
    static std::optional<PictureKind> pictureKind(const QByteArray &data);

    // The file's bytes as text: strict UTF-8 first; then, except for PDF and
    // office files, the encoding the bytes announce with a byte-order mark, or
    // a single-byte encoding when the bytes hold no control characters that
    // text never has. None for anything else (binary data).
    static std::optional<QString> plainText(const QByteArray &data, const QString &extension);
};
