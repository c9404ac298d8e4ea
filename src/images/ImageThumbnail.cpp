#include "images/ImageThumbnail.h"

#include "images/HeifPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace {

QImage decodeAtMost(const QByteArray &data, int maxPixelSize)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true); // a photo taken in portrait comes out upright
    const QSize stored = reader.size();
    // Only JPEG decodes straight to a smaller size (down to an eighth a side);
    // every other format inflates each stored pixel on the way.
    const qint64 limit
        = reader.format() == "jpeg" ? ImageThumbnail::MaxDecodedPixels * 64 : ImageThumbnail::MaxDecodedPixels;
    if (stored.isValid() && qint64(stored.width()) * stored.height() > limit)
        return {};
    if (stored.isValid() && std::max(stored.width(), stored.height()) > maxPixelSize)
        reader.setScaledSize(stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

std::optional<QByteArray> ImageThumbnail::jpeg(const QByteArray &data, int maxPixelSize, int quality)
{
    QImage image = HeifPicture::decode(data, MaxDecodedPixels);
    if (image.isNull())
        image = decodeAtMost(data, maxPixelSize);
    if (image.isNull())
        return std::nullopt;
    if (std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QByteArray jpeg;
    QBuffer target(&jpeg);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "jpeg");
    writer.setQuality(quality);
    // A view on the pixels alone: the source's text chunks and comments (which
    // the JPEG writer would copy as comments) and its colour profile stay out.
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    const QImage pixelsOnly(opaque.constBits(), opaque.width(), opaque.height(), opaque.bytesPerLine(),
                            opaque.format());
    if (!writer.write(pixelsOnly))
        return std::nullopt;
    return jpeg;
}

QByteArray downscaleImageJPEG(const QByteArray &data, int maxPixelSize)
{
    return ImageThumbnail::jpeg(data, maxPixelSize, 80).value_or(data);
}
