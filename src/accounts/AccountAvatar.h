#pragma once

#include <QByteArray>
#include <QPixmap>

// The account's photo as the settings list shows it: filled into a square of
// `size` points and clipped to a circle. A null pixmap when the bytes are no
// picture, so the caller falls back to the person symbol.
namespace AccountAvatar {

QPixmap circle(const QByteArray &photo, int size, qreal devicePixelRatio);

} // namespace AccountAvatar
