#pragma once

#include <QByteArray>

#include <optional>

// A picture reduced to fit `maxPixelSize` on its longer side, turned upright
// from its orientation tag, and written as JPEG at `quality` (0–100). HEIC
// photos decode through libheif; formats that can decode at a reduced size do
// so, so a huge photo never lies whole in memory. None when the bytes are no
// picture or the JPEG cannot be written.
namespace JpegThumbnail {

inline constexpr qint64 MaxDecodedPixels = 64'000'000;

std::optional<QByteArray> make(const QByteArray &data, int maxPixelSize, int quality);

} // namespace JpegThumbnail
