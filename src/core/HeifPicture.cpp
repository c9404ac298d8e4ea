#include "core/HeifPicture.h"

#include "core/ProjectFileReader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <libheif/heif.h>

#include <memory>

QImage HeifPicture::decode(const QByteArray &data, qint64 maxPixels)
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
    if (pixels <= 0 || pixels > maxPixels)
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

QImage HeifPicture::readFile(const QString &path)
{
    // Read as any project file: regular files within the picture cap, links
    // inside the project only; the decoders then work on the bytes.
    const ProjectFileReader::Result read
        = ProjectFileReader::forOpening(ProjectFileReader::Kind::Picture, path).read(path);
    if (!read.ok())
        return {};
    QBuffer buffer;
    buffer.setData(read.bytes);
    buffer.open(QIODevice::ReadOnly);
    // The name's extension first, as a reader of the file would; the content decides otherwise.
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoTransform(true);
    const QImage decoded = reader.read();
    if (!decoded.isNull())
        return decoded;
    return decode(read.bytes);
}
