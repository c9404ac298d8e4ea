/*
 * Turns picture bytes into a small JPEG held in memory. HeifPicture::decode gets the first try,
 * and a null image from it passes the same bytes to Qt's readers, which may shrink while decoding.
 * Either result is scaled down if still too large, then encoded.
 */
#include "core/JpegThumbnail.h"

#include "core/HeifPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace {

QImage decodeReduced(const QByteArray &data, int maxPixelSize)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true); // a photo taken in portrait comes out upright
    const QSize stored = reader.size();
    // With a limit of 1000, a stored 4000×3000 is read as 1000×750, and a quarter turn keeps its
    // longer side.
    if (stored.isValid() && std::max(stored.width(), stored.height()) > maxPixelSize)
        reader.setScaledSize(stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

namespace JpegThumbnail {

std::optional<QByteArray> make(const QByteArray &data, int maxPixelSize, int quality)
{
    QImage image = HeifPicture::decode(data, MaxDecodedPixels);
    if (image.isNull())
        image = decodeReduced(data, maxPixelSize);
    if (image.isNull())
        return std::nullopt;
    if (std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QByteArray jpeg;
    QBuffer target(&jpeg);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return std::nullopt;
    return jpeg;
}

} // namespace JpegThumbnail
