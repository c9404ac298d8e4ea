#include "mascots/DroidBodyCache.h"

#include "mascots/DroidBody.h"

#include <QCache>
#include <QPainter>

#include <cmath>

namespace {
int &renders()
{
    static int count = 0;
    return count;
}
} // namespace

QPixmap DroidBodyCache::pixmap(DroidPose resolved, const DroidPalette &palette, double scale, double devicePixelRatio)
{
    if (!(scale > 0) || !(devicePixelRatio > 0) || !std::isfinite(scale))
        return {};
    const QSize pixels = (DroidBody::DesignSize * scale * devicePixelRatio).toSize();
    if (pixels.isEmpty())
        return {};
    static QCache<QString, QPixmap> cache(64);
    const QString key = QStringLiteral("%1|%2|%3|%4|%5x%6|%7")
                            .arg(int(resolved))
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
        QPainter painter(&image);
        painter.scale(scale, scale);
        DroidBody::paintBody(painter, resolved, palette);
    }
    ++renders();
    cache.insert(key, new QPixmap(image));
    return image;
}

int DroidBodyCache::renderCount()
{
    return renders();
}
