/*
 * Checks the import of picture bytes into the project's design/assets folder by way of real files.
 * Each test builds its input in memory, passes the bytes to importDesignImage with a width limit
 * of 1200, and judges the result by the returned path and by what then lies in a temporary
 * project. The import call is given no folder, so the fixture makes the temporary project the
 * current root before the test body runs. Inputs that an ordinary encoder would not produce, a
 * tagged JPEG and an oversized PNG, are put together byte by byte.
 */
#include "design-screen/DesignImageImport.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

using vantle::test::TempProject;

namespace {

// Encodes into memory and returns what a file of that format would hold. The buffer writes
// straight into the local array, so nothing has to be copied out of it afterwards.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// A JPEG whose pixels are stored lying on their side, left half red and
// right half blue, with an Exif orientation of 6 (turn a quarter clockwise).
QByteArray sidewaysJpeg()
{
    QImage stored(400, 300, QImage::Format_RGB32);
    QPainter painter(&stored);
    painter.fillRect(0, 0, 200, 300, Qt::red);
    painter.fillRect(200, 0, 200, 300, Qt::blue);
    // Painting ends here so that the image is finished and free before the encoder reads it.
    painter.end();
    const QByteArray plain = encoded(stored, "jpeg");
    // Big-endian TIFF header, one IFD entry: Orientation (0x0112), SHORT, 1, 6.
    const QByteArray exif = QByteArray("Exif\0\0", 6)
                            + QByteArray::fromHex("4d4d002a00000008"
                                                  "0001"
                                                  "011200030000000100060000"
                                                  "00000000");
    QByteArray segment = QByteArray::fromHex("ffe1");
    // The length field counts its own two bytes but not the marker before it. The exif block is 6
    // + 8 + 2 + 12 + 4 = 32 bytes, so the length is 34, stored as 00 22 with the high byte first.
    const quint16 length = quint16(exif.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(exif);
    // The first two bytes are the JPEG start marker, which must stay in front. The Exif segment
    // goes directly after it, ahead of all that the encoder wrote.
    return plain.left(2) + segment + plain.mid(2);
}

// Bitwise CRC-32 as PNG chunks need it: the register starts as all ones and is inverted at the
// end.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
        // would disturb the upper 24 bits.
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero when it is not, so the
        // polynomial is mixed in just for set bits, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// The length counts the data alone, while the checksum covers type and data but not the length. An
// IEND chunk without data therefore has length 0 and takes 12 bytes.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    QByteArray crc(4, '\0');
    qToBigEndian(crc32Of(type + data), crc.data());
    return chunk + type + data + crc;
}

// A PNG of 9000 × 8000 gray pixels, all zero: 72 megapixels (72 MB once
// decoded, inside Qt's own allocation limit) from about 70 KB of file.
QByteArray decompressionBomb()
{
    constexpr quint32 width = 9000;
    constexpr quint32 height = 8000;
    // An IHDR is 13 bytes: width and height of four bytes each, then five single bytes. The last
    // three stay zero, the standard values for compression and filter and no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 0; // gray
    // 8000 rows of 9001 bytes make 72,008,000 bytes. A filter byte of zero leaves the row as it
    // is, so the whole block is zeros and packs very small.
    const QByteArray rows(qsizetype(height) * (width + 1), '\0'); // each row: filter byte, pixels
    const QByteArray zlib = qCompress(rows, 9).mid(4); // without Qt's length prefix
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header) + pngChunk("IDAT", zlib)
           + pngChunk("IEND", {});
}

class DesignImageImportTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    // The root is set here and not in a constructor because project is declared after projectStore
    // and has no path until it is built.
    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    // Reads the pixels as they are stored. With automatic turning switched off, a picture that
    // depended on an orientation tag would show up as lying on its side.
    QImage written(const QString &relative) const
    {
        QImageReader reader(project.filePath(relative));
        reader.setAutoTransform(false);
        return reader.read();
    }

    TempProject project;
};

} // namespace

TEST_F(DesignImageImportTest, LargePhotoBecomesA1200WideJpegUnderAFreshName)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(30, 140, 90));

    const auto path = DesignImageImport::importDesignImage(encoded(photo, "png"), 1200);

    ASSERT_TRUE(path);
    // Five groups of 8, 4, 4, 4 and 12 upper-case hex digits, the shape of a UUID without braces,
    // so the name says nothing about the source.
    const QRegularExpression name(QStringLiteral("^design/assets/[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.jpg$"));
    EXPECT_TRUE(name.match(*path).hasMatch()) << path->toStdString();
    QImageReader reader(project.filePath(*path));
    EXPECT_EQ(reader.format(), "jpeg");
    // 4000 to 1200 is a factor of 0.3, which takes the height from 3000 to 900.
    EXPECT_EQ(reader.size(), QSize(1200, 900));
}

TEST_F(DesignImageImportTest, SmallPicturesAreNeverEnlarged)
{
    QImage small(300, 200, QImage::Format_RGB32);
    small.fill(Qt::white);
    const auto path = DesignImageImport::importDesignImage(encoded(small, "png"), 1200);
    ASSERT_TRUE(path);
    EXPECT_EQ(written(*path).size(), QSize(300, 200));
}

TEST_F(DesignImageImportTest, SidewaysPhotoComesOutUprightWithoutTheTag)
{
    const QByteArray source = sidewaysJpeg();
    QBuffer buffer;
    buffer.setData(source);
    buffer.open(QIODevice::ReadOnly);
    // Checked before the import, so that a badly built fixture is not mistaken for a fault in the
    // turning.
    ASSERT_EQ(QImageReader(&buffer).transformation(), QImageIOHandler::TransformationRotate90) << "fixture has its tag";

    const auto path = DesignImageImport::importDesignImage(source, 1200);

    ASSERT_TRUE(path);
    const QByteArray file = project.read(*path);
    EXPECT_FALSE(file.contains("Exif")); // no orientation tag left to turn it again
    const QImage upright = written(*path);
    // Stops the test on a wrong size: in an unturned 400 × 300 picture the point at y = 340 below
    // would lie outside.
    ASSERT_EQ(upright.size(), QSize(300, 400));
    // The stored left (red) half is now on top.
    EXPECT_GT(QColor(upright.pixel(150, 60)).red(), 200);
    // Both points are well away from the seam at y = 200, and the limit is 200 instead of 255
    // because JPEG changes colours slightly.
    EXPECT_GT(QColor(upright.pixel(150, 340)).blue(), 200);
}

TEST_F(DesignImageImportTest, TransparentPngBecomesAnOpaqueJpegWithoutItsText)
{
    QImage png(120, 80, QImage::Format_ARGB32);
    png.fill(QColor(255, 0, 0, 90));
    png.setText(QStringLiteral("Location"), QStringLiteral("51.5N 0.1W"));

    const auto path = DesignImageImport::importDesignImage(encoded(png, "png"), 1200);

    ASSERT_TRUE(path);
    QImageReader reader(project.filePath(*path));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage image = reader.read();
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_TRUE(image.textKeys().isEmpty());
    // Searches the raw file as well, which also finds text that the image reader would not report
    // as a key.
    EXPECT_FALSE(project.read(*path).contains("51.5N"));
}

TEST_F(DesignImageImportTest, BytesThatAreNoPictureWriteNothing)
{
    // Plain text, no bytes at all, and a well-formed PNG that is refused for what it would unpack
    // to.
    const QByteArray cases[] = {QByteArray("just some text, not a picture\n"), QByteArray(), decompressionBomb()};
    for (const QByteArray &bytes : cases) {
        // Prints just the first 16 bytes, since the last case is a file of many kilobytes.
        EXPECT_FALSE(DesignImageImport::importDesignImage(bytes, 1200)) << bytes.left(16).toHex().toStdString();
        EXPECT_FALSE(project.exists(QStringLiteral("design"))) << "the folder is made only after encoding";
    }
}

TEST_F(DesignImageImportTest, TwoImportsOfOnePhotoGiveTwoFiles)
{
    QImage photo(64, 64, QImage::Format_RGB32);
    photo.fill(Qt::yellow);
    const QByteArray bytes = encoded(photo, "png");

    const auto first = DesignImageImport::importDesignImage(bytes, 1200);
    // The same bytes again: the second import must neither reuse nor overwrite the first file.
    const auto second = DesignImageImport::importDesignImage(bytes, 1200);

    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(QDir(project.filePath(QStringLiteral("design/assets"))).entryList(QDir::Files).size(), 2);
}

TEST_F(DesignImageImportTest, AnUnwritableAssetsFolderGivesNoneAndLeavesNoFile)
{
    // A plain file named design makes it impossible to create design/assets, whatever rights the
    // test runs with.
    project.write(QStringLiteral("design"), "a file where the folder should be");
    QImage photo(32, 32, QImage::Format_RGB32);
    photo.fill(Qt::black);
    EXPECT_FALSE(DesignImageImport::importDesignImage(encoded(photo, "png"), 1200));
    EXPECT_EQ(project.read(QStringLiteral("design")), "a file where the folder should be");
}
