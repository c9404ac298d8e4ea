#include "images/ImageFileCache.h"
#include "images/ViewableImageExtensions.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QUrl writePicture(const QTemporaryDir &dir, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return QUrl::fromLocalFile(path);
}

TEST(ImageFileCacheTest, a_hit_returns_the_same_image_without_reading_the_file_again)
{
    QTemporaryDir dir;
    ImageFileCache cache;
    const QUrl url = writePicture(dir, QStringLiteral("a.png"), {20, 10});

    const QImage first = cache.image(url);
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(QFile::remove(url.toLocalFile()));
    const QImage second = cache.image(url);

    EXPECT_EQ(second.cacheKey(), first.cacheKey()) << "the kept object itself, not a fresh decode";
    EXPECT_EQ(cache.totalCost(), 20 * 10 * 4);
}

TEST(ImageFileCacheTest, a_file_that_is_no_picture_is_not_kept_and_is_read_again)
{
    QTemporaryDir dir;
    ImageFileCache cache;
    const QString path = dir.filePath(QStringLiteral("x.png"));
    QFile text(path);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words\n");
    text.close();
    const QUrl url = QUrl::fromLocalFile(path);

    EXPECT_TRUE(cache.image(url).isNull());
    EXPECT_FALSE(cache.contains(url));
    ASSERT_TRUE(QFile::remove(path));
    writePicture(dir, QStringLiteral("x.png"), {4, 4});
    EXPECT_FALSE(cache.image(url).isNull()) << "the miss was not remembered";
    EXPECT_TRUE(cache.image(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png")))).isNull());
}

TEST(ImageFileCacheTest, sixteen_megapixel_pictures_fill_it_and_more_evict)
{
    QTemporaryDir dir;
    ImageFileCache cache;
    QList<QUrl> urls;
    for (int i = 0; i < 17; ++i)
        urls.append(writePicture(dir, QStringLiteral("p%1.png").arg(i), {1024, 1024}));
    EXPECT_EQ(ImageFileCache::costOf({1024, 1024}), 4'194'304);

    for (int i = 0; i < 16; ++i)
        ASSERT_FALSE(cache.image(urls.at(i)).isNull());
    EXPECT_EQ(cache.count(), 16);
    EXPECT_EQ(cache.totalCost(), ImageFileCache::CostLimit);

    EXPECT_FALSE(cache.image(urls.at(16)).isNull());
    EXPECT_EQ(cache.count(), 16) << "one entry made room";
    EXPECT_LE(cache.totalCost(), ImageFileCache::CostLimit);
    EXPECT_TRUE(cache.contains(urls.at(16)));
}

TEST(ImageFileCacheTest, a_picture_beyond_the_limit_is_returned_but_not_kept)
{
    QTemporaryDir dir;
    ImageFileCache cache(1000); // a 16 x 16 picture costs 1024
    const QUrl small = writePicture(dir, QStringLiteral("s.png"), {10, 10});
    const QUrl big = writePicture(dir, QStringLiteral("b.png"), {16, 16});
    ASSERT_FALSE(cache.image(small).isNull());

    const QImage image = cache.image(big);

    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_FALSE(cache.contains(big));
    EXPECT_TRUE(cache.contains(small)) << "keeping nothing made no room either";
}

TEST(ImageFileCacheTest, a_zero_size_picture_costs_nothing_and_is_kept)
{
    ImageFileCache cache(1);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/nowhere/empty.png"));

    EXPECT_EQ(ImageFileCache::costOf({0, 0}), 0);
    EXPECT_TRUE(cache.insert(url, QImage()));
    EXPECT_TRUE(cache.contains(url));
}

TEST(ImageFileCacheTest, reads_webp_and_tiff_pictures)
{
    QTemporaryDir dir;
    ImageFileCache cache;
    QImage image(QSize(8, 6), QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const char *format : {"webp", "tiff"}) {
        const QString path = dir.filePath(QStringLiteral("p.") + QLatin1String(format));
        ASSERT_TRUE(image.save(path, format)) << format << ": is the image formats plugin package installed?";
        EXPECT_EQ(cache.image(QUrl::fromLocalFile(path)).size(), QSize(8, 6)) << format;
    }
}

// Qt has no HEIC reader here: the cache and the image viewer read such
// photos through libheif.
TEST(ImageFileCacheTest, reads_heic_photos)
{
    QTemporaryDir dir;
    QImage image(QSize(64, 48), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString png = dir.filePath(QStringLiteral("source.png"));
    const QString heic = dir.filePath(QStringLiteral("photo.heic"));
    ASSERT_TRUE(image.save(png, "png"));
    QProcess encoder;
    encoder.start(QStringLiteral("heif-enc"), {QStringLiteral("-o"), heic, png});
    ASSERT_TRUE(encoder.waitForFinished(60000));
    ASSERT_EQ(encoder.exitCode(), 0) << encoder.readAllStandardError().toStdString();
    ImageFileCache cache;
    EXPECT_EQ(cache.image(QUrl::fromLocalFile(heic)).size(), QSize(64, 48));
}

TEST(ViewableImageExtensionsTest, holds_the_nine_picture_extensions_and_not_heif)
{
    const QSet<QString> expected{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                 QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("tiff"),
                                 QStringLiteral("tif"), QStringLiteral("heic"), QStringLiteral("webp")};
    EXPECT_EQ(viewableImageExtensions(), expected);
    EXPECT_TRUE(isViewableImagePath(QStringLiteral("/p/Photo.HEIC")));
    EXPECT_FALSE(isViewableImagePath(QStringLiteral("/p/photo.heif")));
    EXPECT_FALSE(isViewableImagePath(QStringLiteral("/p/png")));
}

} // namespace
