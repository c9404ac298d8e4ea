#include "modules/HeifModule.h"

#include <libheif/heif.h>

#include <memory>

extern "C" Q_DECL_EXPORT bool vantleHeifDecode(const QByteArray &data, qint64 maxPixels, QImage &decoded)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    if (data.size() < 12 || heif_check_filetype(bytes, static_cast<int>(data.size())) != heif_filetype_yes_supported)
        return false;
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (heif_context_read_from_memory_without_copy(context.get(), bytes, data.size(), nullptr).code != heif_error_Ok)
        return false;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return false;
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                          heif_image_handle_release);
    // The format has no reduced decoding: refuse pictures too large to hold.
    const qint64 pixels
        = qint64(heif_image_handle_get_width(handle.get())) * qint64(heif_image_handle_get_height(handle.get()));
    if (pixels <= 0 || pixels > maxPixels)
        return false;
    heif_image *rawImage = nullptr;
    // Decoding applies the stored rotation and mirroring.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
        != heif_error_Ok)
        return false;
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return false;
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    decoded = QImage(plane, width, height, stride, QImage::Format_RGB888).copy();
    return !decoded.isNull();
}
