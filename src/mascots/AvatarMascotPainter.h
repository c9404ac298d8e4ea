#pragma once

#include "mascots/AvatarFrame.h"

#include <QRectF>
#include <QString>

class QPainter;

// Paints one avatar frame in `box`: the droid (whole from 52 points, else its
// face) for "droid", the canvas mascot of the style otherwise. Canvas mascots
// move on the absolute clock, `sinceReference` seconds after 2001-01-01 UTC.
void paintAvatarMascot(QPainter &painter, const QRectF &box, const AvatarFrame &frame, const QString &style,
                       double sinceReference, bool reduceMotion);
