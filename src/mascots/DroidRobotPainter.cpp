/*
 * Paints the whole droid from back to front: cached body, cached head shell, then the live marks.
 * The pixmaps are already at the fitted scale, so they are drawn before the fit transform, which
 * only the marks need.
 */
#include "mascots/DroidRobotPainter.h"

#include "mascots/DesignFit.h"
#include "mascots/DroidBody.h"
#include "mascots/DroidBodyCache.h"

#include <QPaintDevice>
#include <QPainter>

void paintDroidRobot(QPainter &painter, const QSizeF &size, DroidExpression expression, DroidPose pose,
                     const DroidPalette &palette, const DroidLiveInputs &live)
{
    const DesignFit fit = DesignFit::of(size, DroidBody::DesignSize);
    if (!fit.drawable())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap body
        = DroidBodyCache::pixmap(DroidBody::resolvedPose(expression, pose), palette, fit.scale, ratio);
    // The head is placed by its centre, so half its design size, (92, 75), is taken off to get the
    // corner.
    const QPointF headOrigin = DroidBody::HeadCentre
        - QPointF(DroidFace::DesignSize.width() / 2, DroidFace::DesignSize.height() / 2);
    painter.save();
    painter.drawPixmap(fit.offset, body);
    // headOrigin is in design units and needs the scale; fit.offset is used as it is.
    painter.drawPixmap(fit.offset + headOrigin * fit.scale, DroidBodyCache::headShell(palette, fit.scale, ratio));
    painter.setTransform(fit.transform(), true);
    DroidBody::paintMarksOnBody(painter, expression, palette, live);
    painter.restore();
}
