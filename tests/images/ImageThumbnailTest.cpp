#include "images/ImageThumbnail.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

QByteArray encoded(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    // A pattern, so that the encoder's quality shows in the size.
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7) % 256, (y * 13) % 256, ((x ^ y) * 5) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

QSize jpegSize(const QByteArray &bytes)
{
    EXPECT_TRUE(bytes.startsWith("\xff\xd8\xff"));
    return QImage::fromData(bytes, "JPEG").size();
}

TEST(ImageThumbnailTest, downscaling_for_agent_runs_shrinks_to_the_longer_side_and_reencodes)
{
    EXPECT_EQ(jpegSize(downscaleImageJPEG(encoded({4000, 3000}, "JPEG"), 768)), QSize(768, 576));
    EXPECT_EQ(jpegSize(downscaleImageJPEG(encoded({900, 1800}, "PNG"), 768)), QSize(384, 768));
    // Smaller pictures are never enlarged, but still become JPEG.
    EXPECT_EQ(jpegSize(downscaleImageJPEG(encoded({120, 40}, "PNG"), 768)), QSize(120, 40));
}

TEST(ImageThumbnailTest, bytes_that_are_no_picture_come_back_unchanged)
{
    for (const QByteArray &bytes :
         {QByteArray(), QByteArray("plain text, not a picture"), encoded({64, 64}, "PNG").left(40)})
        EXPECT_EQ(downscaleImageJPEG(bytes, 768), bytes);
}

TEST(ImageThumbnailTest, quality_is_the_callers)
{
    const QByteArray photo = encoded({1200, 900}, "JPEG");
    const auto low = ImageThumbnail::jpeg(photo, 768, 10);
    const auto high = ImageThumbnail::jpeg(photo, 768, 95);
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->size(), high->size());
}

} // namespace
} // namespace vantle::test
