/*
 * Renders the droid's body and head shell into pixmaps and keeps them for reuse while pose,
 * colours and size stay the same. The cache and the render counter are statics shared by all
 * callers and take no lock, so calls belong on one thread.
 */
#include "mascots/DroidBodyCache.h"

#include "mascots/DroidBody.h"

#include <QCache>
#include <QPainter>

#include <cmath>
#include <functional>

namespace {
int &renders()
{
    static int count = 0;
    return count;
}
} // namespace

namespace {

QPixmap cached(const QString &what, const DroidPalette &palette, const QSizeF &design, double scale,
               double devicePixelRatio, const std::function<void(QPainter &)> &paint)
{
    if (!(scale > 0) || !(devicePixelRatio > 0) || !std::isfinite(scale) || !std::isfinite(devicePixelRatio))
        return {};
    // A 320 x 380 design at scale 0.5 and ratio 2 needs 320 x 380 pixels; a size that rounds to
    // nothing yields a null pixmap.
    const QSize pixels = (design * scale * devicePixelRatio).toSize();
    if (pixels.isEmpty())
        return {};
    static QCache<QString, QPixmap> cache(64);
    // The scale enters only through the pixel size, so scales that round to the same size share an
    // image.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5x%6|%7")
                            .arg(what)
                            .arg(palette.blue.rgba())
                            .arg(palette.purple.rgba())
                            .arg(palette.cyan.rgba())
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(devicePixelRatio);
    if (const QPixmap *hit = cache.object(key))
        return *hit;
    QPixmap image(pixels);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is copied into the cache.
        QPainter painter(&image);
        painter.scale(scale, scale);
        paint(painter);
    }
    ++renders();
    // The cache owns this copy and deletes it when the limit of 64 pushes it out.
    cache.insert(key, new QPixmap(image));
    return image;
}

} // namespace

QPixmap DroidBodyCache::pixmap(DroidPose resolved, const DroidPalette &palette, double scale, double devicePixelRatio)
{
    return cached(QStringLiteral("body%1").arg(int(resolved)), palette, DroidBody::DesignSize, scale, devicePixelRatio,
                  [&](QPainter &painter) { DroidBody::paintBody(painter, resolved, palette); });
}

QPixmap DroidBodyCache::headShell(const DroidPalette &palette, double scale, double devicePixelRatio)
{
    return cached(QStringLiteral("head"), palette, DroidFace::DesignSize, scale, devicePixelRatio,
                  [&](QPainter &painter) { DroidFace::paintShell(painter, palette); });
}

int DroidBodyCache::renderCount()
{
    return renders();
}
