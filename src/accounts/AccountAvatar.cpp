/*
 * Decodes photo bytes and paints them, scaled to cover a square and centred, through an
 * antialiased circular clip.
 */
#include "accounts/AccountAvatar.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace AccountAvatar {

QPixmap circle(const QByteArray &photo, int size, qreal devicePixelRatio)
{
    const QImage picture = QImage::fromData(photo);
    if (picture.isNull() || size <= 0)
        return {};
    const int pixels = qRound(size * devicePixelRatio);
    const QImage filled
        = picture.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap round(pixels, pixels);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, pixels, pixels));
    painter.setClipPath(clip);
    // At 80 pixels a 200x100 photo scales to 160x80 and is drawn at x = -40, so both sides lose
    // equally.
    painter.drawImage(QPointF((pixels - filled.width()) / 2.0, (pixels - filled.height()) / 2.0), filled);
    painter.end();
    // Set only after painting, whose coordinates count device pixels.
    round.setDevicePixelRatio(devicePixelRatio);
    return round;
}

} // namespace AccountAvatar
