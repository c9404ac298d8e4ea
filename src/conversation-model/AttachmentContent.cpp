#include "conversation-model/AttachmentContent.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringDecoder>

#include <algorithm>
#include <memory>
#include <type_traits>

#include <libheif/heif.h>
#include <uchardet/uchardet.h>

namespace {

std::optional<QString> decodeStrictly(QStringDecoder decoder, const QByteArray &data)
{
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Control characters a text file never holds; tab, line and page breaks and
// the escape of terminal colours are text.
bool holdsBinaryControls(const QByteArray &data)
{
    return std::any_of(data.begin(), data.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && !(byte >= 0x09 && byte <= 0x0D) && byte != 0x1B;
    });
}

// The bytes read in the encoding uchardet takes them to be; none when it
// cannot tell, names one Qt has no codec for, or the bytes break it.
std::optional<QString> decodeAsDetected(const QByteArray &data)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                                  &uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), data.constData(), size_t(data.size())) != 0)
        return std::nullopt;
    uchardet_data_end(detector.get());
    const QByteArray charset(uchardet_get_charset(detector.get()));
    if (charset.isEmpty())
        return std::nullopt;
    return decodeStrictly(QStringDecoder(charset.constData()), data);
}

// A picture no larger than the agent takes: formats that can decode at a
// reduced size do so, so a huge photo never lies whole in memory.
QImage decodeScaled(const QByteArray &data, int maxPixelSize)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true); // a photo taken in portrait comes out upright
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > maxPixelSize)
        reader.setScaledSize(stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

const QSet<QString> &AttachmentContent::imageFileExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("tiff"),
        QStringLiteral("tif"),  QStringLiteral("bmp"),
    };
    return extensions;
}

const QSet<QString> &AttachmentContent::officeDocumentExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("docx"), QStringLiteral("docm"), QStringLiteral("dotx"), QStringLiteral("dotm"),
        QStringLiteral("doc"),  QStringLiteral("xlsx"), QStringLiteral("xlsm"), QStringLiteral("xltx"),
        QStringLiteral("xltm"), QStringLiteral("pptx"), QStringLiteral("pptm"), QStringLiteral("potx"),
        QStringLiteral("potm"), QStringLiteral("ppsx"), QStringLiteral("ppsm"), QStringLiteral("odt"),
        QStringLiteral("ods"),  QStringLiteral("odp"),
    };
    return extensions;
}

std::optional<QByteArray> AttachmentContent::jpegThumbnail(const QByteArray &data, int maxPixelSize)
{
    QImage image = decodeHeif(data);
    if (image.isNull())
        image = decodeScaled(data, maxPixelSize);
    if (image.isNull())
        return std::nullopt;
    if (std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QByteArray jpeg;
    QBuffer target(&jpeg);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return std::nullopt;
    return jpeg;
}

QImage AttachmentContent::decodeHeif(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    if (data.size() < 12 || heif_check_filetype(bytes, static_cast<int>(data.size())) != heif_filetype_yes_supported)
        return {};
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (heif_context_read_from_memory_without_copy(context.get(), bytes, data.size(), nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                          heif_image_handle_release);
    // The format has no reduced decoding: refuse pictures too large to hold.
    const qint64 pixels
        = qint64(heif_image_handle_get_width(handle.get())) * qint64(heif_image_handle_get_height(handle.get()));
    if (pixels <= 0 || pixels > MaxDecodedPixels)
        return {};
    heif_image *rawImage = nullptr;
    // Decoding applies the stored rotation and mirroring.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
        != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return {};
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    return QImage(plane, width, height, stride, QImage::Format_RGB888).copy();
}

std::optional<AttachmentContent::PictureKind> AttachmentContent::pictureKind(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return PictureKind{QStringLiteral("image/png"), QStringLiteral("png")};
    if (data.startsWith("\xff\xd8\xff"))
        return PictureKind{QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return PictureKind{QStringLiteral("image/gif"), QStringLiteral("gif")};
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return PictureKind{QStringLiteral("image/webp"), QStringLiteral("webp")};
    return std::nullopt;
}

std::optional<QString> AttachmentContent::plainText(const QByteArray &data, const QString &extension)
{
    if (auto text = decodeStrictly(QStringDecoder(QStringDecoder::Utf8), data))
        return text;
    if (extension == u"pdf" || officeDocumentExtensions().contains(extension))
        return std::nullopt;
    if (const auto announced = QStringConverter::encodingForData(data)) {
        if (*announced != QStringConverter::Utf8)
            return decodeStrictly(QStringDecoder(*announced), data);
    }
    if (holdsBinaryControls(data))
        return std::nullopt;
    if (auto text = decodeAsDetected(data))
        return text;
    // Older text files are mostly Windows-1252; without that codec, Latin-1
    // still reads every byte.
    if (auto text = decodeStrictly(QStringDecoder("windows-1252"), data))
        return text;
    return QString::fromLatin1(data);
}
