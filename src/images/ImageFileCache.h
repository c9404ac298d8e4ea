#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QUrl>

// Decoded pictures of files, keyed by file URL (compared as URLs: no path
// normalisation), so that views showing the same file again and again do not
// decode it on every redraw. Bounded by the sum of costs, four bytes per
// pixel; entries beyond it are dropped by the cache, and a caller never
// assumes an image stays. A hit does not look at the file again. Safe to use
// from any thread: QCache is not, so every use goes through one mutex.
class ImageFileCache
{
public:
    static constexpr qint64 CostLimit = 67'108'864; // 64 MiB

    explicit ImageFileCache(qint64 costLimit = CostLimit);

    // The cached picture of the file, decoded and kept on a miss; a null image
    // when the file cannot be read as a picture (then nothing is kept, and the
    // next call reads the file again). A picture too large to keep is still
    // returned.
    QImage image(const QUrl &url);
    // Keeps an already decoded picture; false when it is too large to keep.
    bool insert(const QUrl &url, const QImage &image);

    bool contains(const QUrl &url) const;
    qint64 totalCost() const;
    int count() const;

    static qint64 costOf(const QSize &size);

private:
    mutable QMutex m_mutex;
    QCache<QUrl, QImage> m_cache;
};
