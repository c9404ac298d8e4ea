#pragma once

#include <QByteArray>

#include <optional>

// The one place pictures are shrunk and re-encoded as JPEG: upright (by the
// picture's orientation), the longer side at most the given pixels (never
// enlarged), decoded straight to that size where the format allows, so a
// huge photo never lies whole in memory. HEIC and HEIF pictures are read too.
// Only the pixels are written: no text, comments, profile or orientation tag.
class ImageThumbnail
{
public:
    // Formats that cannot decode at a reduced size are refused above this.
    static constexpr qint64 MaxDecodedPixels = 64'000'000;

    // The JPEG bytes at `quality` (0–100); none when the bytes are not a
    // picture that can be decoded and encoded.
    static std::optional<QByteArray> jpeg(const QByteArray &data, int maxPixelSize, int quality);
};

// The picture as a JPEG of quality 0.8 whose longer side is at most
// `maxPixelSize`, or the input bytes unchanged when that fails.
QByteArray downscaleImageJPEG(const QByteArray &data, int maxPixelSize);
