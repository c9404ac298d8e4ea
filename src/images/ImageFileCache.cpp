#include "images/ImageFileCache.h"

#include "images/HeifPicture.h"

#include <QMutexLocker>

ImageFileCache::ImageFileCache(qint64 costLimit)
    : m_cache(costLimit)
{
}

QImage ImageFileCache::image(const QUrl &url)
{
    {
        const QMutexLocker locker(&m_mutex);
        if (const QImage *hit = m_cache.object(url))
            return *hit;
    }
    // Decoded outside the lock: two threads missing the same file may both
    // read it, and the later store replaces the earlier. The reader keeps to
    // Qt's allocation limit, so a hostile header fails instead of exhausting
    // memory.
    const QImage decoded = HeifPicture::readFile(url.toLocalFile());
    if (decoded.isNull())
        return {};
    insert(url, decoded);
    return decoded;
}

bool ImageFileCache::insert(const QUrl &url, const QImage &image)
{
    const qint64 cost = costOf(image.size());
    const QMutexLocker locker(&m_mutex);
    // QCache would take and delete an object costing more than its limit;
    // such a picture is simply not kept.
    if (cost > m_cache.maxCost()) {
        m_cache.remove(url);
        return false;
    }
    return m_cache.insert(url, new QImage(image), cost);
}

bool ImageFileCache::contains(const QUrl &url) const
{
    const QMutexLocker locker(&m_mutex);
    return m_cache.contains(url);
}

qint64 ImageFileCache::totalCost() const
{
    const QMutexLocker locker(&m_mutex);
    return m_cache.totalCost();
}

int ImageFileCache::count() const
{
    const QMutexLocker locker(&m_mutex);
    return int(m_cache.count());
}

qint64 ImageFileCache::costOf(const QSize &size)
{
    return qint64(qMax(0, size.width())) * qMax(0, size.height()) * 4;
}
