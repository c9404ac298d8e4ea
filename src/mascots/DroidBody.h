#pragma once

#include "mascots/DroidExpression.h"
#include "mascots/DroidFace.h"
#include "mascots/DroidPalette.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// One arm segment laid out: a capsule `width` x `length` rotated by `degrees`
// about its centre, the midpoint of start and end.
struct DroidLimbPlacement
{
    QPointF centre;
    double length = 0;
    double degrees = 0;

    static DroidLimbPlacement between(const QPointF &start, const QPointF &end);
};

// Where a pose puts the arm joints and hands, in the 320 x 380 design space.
struct DroidArmPlacement
{
    QPointF shoulder;
    QPointF elbow;
    QPointF hand;
    bool open = false;
    double handDegrees = 180;
};

// The whole droid: body below, head of DroidFace on top.
namespace DroidBody {
constexpr QSizeF DesignSize{320, 380};
constexpr QPointF HeadCentre{160, 102};

DroidPose resolvedPose(DroidExpression expression, DroidPose pose);
DroidArmPlacement leftArm(DroidPose resolved);
DroidArmPlacement rightArm(DroidPose resolved);
// The torso outline for a frame.
QPainterPath torsoPath(const QRectF &frame);

QString accessibleName(DroidExpression expression);
QString accessibleValue(DroidExpression expression, DroidPose pose);

// Everything below the head, at design size from the painter's origin.
void paintBody(QPainter &painter, DroidPose resolved, const DroidPalette &palette);
// The head's marks where the head sits on the body, at design size.
void paintMarksOnBody(QPainter &painter, DroidExpression expression, const DroidPalette &palette,
                     const DroidLiveInputs &live);
} // namespace DroidBody
