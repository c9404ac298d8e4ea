/*
 * Draws one avatar frame at the box's top left corner, picking between the canvas mascots and the
 * droid drawings, and restores the painter afterwards. A style with no canvas mascot falls to the
 * droid even when frame.droid is false.
 */
#include "mascots/AvatarMascotPainter.h"

#include "mascots/CanvasMascot.h"
#include "mascots/DroidFace.h"
#include "mascots/DroidRobotPainter.h"

#include <QPainter>

void paintAvatarMascot(QPainter &painter, const QRectF &box, const AvatarFrame &frame, const QString &style,
                       double sinceReference, bool reduceMotion)
{
    // Written as a negated test so that a NaN width or height is turned away too.
    if (!(box.width() > 0 && box.height() > 0))
        return;
    painter.save();
    painter.translate(box.topLeft());
    const auto kind = CanvasMascot::forStyle(style);
    if (kind && !frame.droid) {
        const CanvasMascotFlags flags{true, frame.speaking, frame.waving, frame.walking};
        CanvasMascot::draw(painter, box.size(), *kind, flags, CanvasMotion::at(flags, sinceReference, reduceMotion));
    } else {
        const DroidLiveInputs live{frame.pupilOffset, frame.lidClose, frame.mouthOpen};
        if (frame.fullBody)
            paintDroidRobot(painter, box.size(), frame.expression, DroidPose::automatic, DroidPalette::standard(),
                            live);
        else
            DroidFace::paintFitted(painter, box.size(), frame.expression, DroidPalette::standard(), live);
    }
    painter.restore();
}
