/*
 * Paints the droid from the neck down in a 320 x 380 design space, and places the face marks where
 * its head belongs. A pose picks fixed joint positions for each arm, and the limbs, joints and
 * hands are laid out from those points. The arm functions expect a pose already put through
 * resolvedPose, and the painting order decides what overlaps what.
 */
#include "mascots/DroidBody.h"

#include "mascots/DroidPaint.h"

#include <QPainter>

#include <cmath>
#include <numbers>

using namespace DroidPaint;

namespace {

constexpr QPointF LeftShoulder{99, 213};
constexpr QPointF RightShoulder{221, 213};

// Draws the capsule upright around the origin, after the painter has been moved to the limb's
// middle and turned, so its ends come to lie on start and end.
void paintLimb(QPainter &painter, const QPointF &start, const QPointF &end, double width)
{
    const DroidLimbPlacement limb = DroidLimbPlacement::between(start, end);
    painter.save();
    painter.translate(limb.centre);
    painter.rotate(limb.degrees);
    const QRectF frame = centred({width, limb.length}, {});
    const QPainterPath shape = capsule(frame);
    shadow(painter, shape, {withAlpha(Qt::black, 0.2), 3, {2, 3}});
    fill(painter, shape, DroidPalette::shell(frame), {withAlpha(Qt::white, 0.6), 1});
    painter.restore();
}

void paintJoint(QPainter &painter, const QPointF &at, double d, const DroidPalette &palette)
{
    const QRectF frame = centred({d, d}, at);
    const QPainterPath ring = ellipse(frame);
    shadow(painter, ring, {withAlpha(Qt::black, 0.25), 3, {2, 3}});
    fill(painter, ring, palette.accent(frame), {withAlpha(Qt::white, 0.65), 2});
    const QRectF cap = frame.adjusted(0.24 * d, 0.24 * d, -0.24 * d, -0.24 * d);
    fill(painter, ellipse(cap), DroidPalette::shell(cap));
}

void paintArm(QPainter &painter, const DroidArmPlacement &arm, const DroidPalette &palette)
{
    // Joints follow the limbs to cover the capsule ends that meet at the elbow and the shoulder.
    paintLimb(painter, arm.shoulder, arm.elbow, 27);
    paintLimb(painter, arm.elbow, arm.hand, 23);
    paintJoint(painter, arm.elbow, 29, palette);
    paintJoint(painter, arm.shoulder, 43, palette);
}

// A hand drawn fingers up in its own 43 x 57 space, centred on the origin.
void paintHand(QPainter &painter, const DroidArmPlacement &arm, const DroidPalette &palette)
{
    static constexpr double OpenLengths[] = {22, 28, 26, 20};
    painter.save();
    painter.translate(arm.hand);
    painter.rotate(arm.handDegrees);
    // From here on the point (21.5, 28.5) of the hand's space lies on arm.hand, and the turn
    // happens about it.
    painter.translate(-43.0 / 2, -57.0 / 2);

    QPainterPath silhouette;
    for (int i = 0; i < 4; ++i) {
        const double length = arm.open ? OpenLengths[i] : 13;
        // A finger keeps its lower end at y 29, inside the palm that starts at 24, and grows
        // upwards: length 28 spans 1 to 29, a closed one of 13 spans 16 to 29.
        const QRectF finger = centred({8, length}, {9.0 + 9 * i, 29 - length / 2});
        silhouette.addPath(capsule(finger));
    }
    const QRectF palm = centred({35, 28}, {22, 38});
    silhouette.addPath(roundedRect(palm, 10));
    const QRectF thumbFrame = centred({10, 22}, {});
    QTransform thumbTurn = QTransform().rotate(-36) * QTransform::fromTranslate(5, 34);
    const QPainterPath thumb = thumbTurn.map(capsule(thumbFrame));
    silhouette.addPath(thumb);
    // One shadow for the merged outline, so that fingers, palm and thumb cast none on each other.
    shadow(painter, silhouette.simplified(), {withAlpha(Qt::black, 0.22), 2, {1, 2}});

    for (int i = 0; i < 4; ++i) {
        const double length = arm.open ? OpenLengths[i] : 13;
        // Must stay the same geometry as in the loop above, or the shadow no longer fits the
        // fingers.
        const QRectF finger = centred({8, length}, {9.0 + 9 * i, 29 - length / 2});
        fill(painter, capsule(finger), DroidPalette::shell(finger), {QColor::fromRgbF(0.37f, 0.48f, 0.65f), 0.7});
        painter.fillRect(centred({8, 1}, finger.center()), withAlpha(Qt::black, 0.18));
    }
    fill(painter, roundedRect(palm, 10), DroidPalette::shell(palm));
    painter.save();
    // Passing true adds the thumb's turn to the hand's placement; without it the placement would
    // be replaced.
    painter.setTransform(thumbTurn, true);
    fill(painter, capsule(thumbFrame), DroidPalette::shell(thumbFrame));
    painter.restore();
    const QRectF band = centred({15, 5}, {23, 39});
    fill(painter, capsule(band), palette.accent(band));
    painter.restore();
}

void paintChestCore(QPainter &painter, const DroidPalette &palette)
{
    const QRectF socket = centred({43, 43}, {160, 247});
    painter.fillPath(ellipse(socket), QColor::fromRgbF(0.04f, 0.1f, 0.22f));
    const QRectF core = centred({30, 30}, {160, 247});
    const QPainterPath corePath = ellipse(core);
    shadow(painter, corePath, {withAlpha(palette.cyan, 0.6), 8, {}});
    const QPointF focus(core.left() + 0.35 * core.width(), core.top() + 0.3 * core.height());
    // Centre and focus coincide up and left of the core's middle, so the white spot sits off
    // centre; beyond radius 21 the blue simply continues.
    QRadialGradient glow(focus, 21, focus, 1);
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(0.5, palette.cyan);
    glow.setColorAt(1, palette.blue);
    painter.fillPath(corePath, glow);
}

} // namespace

DroidLimbPlacement DroidLimbPlacement::between(const QPointF &start, const QPointF &end)
{
    const QPointF d = end - start;
    DroidLimbPlacement limb;
    limb.centre = (start + end) / 2;
    limb.length = std::hypot(d.x(), d.y());
    // The capsule's long axis is vertical, hence the 90 taken off: a limb straight down has an
    // angle of 90 and gets 0, one pointing right gets -90.
    limb.degrees = std::atan2(d.y(), d.x()) * 180 / std::numbers::pi - 90;
    return limb;
}

DroidPose DroidBody::resolvedPose(DroidExpression expression, DroidPose pose)
{
    return pose == DroidPose::automatic ? droidDefaultPose(expression) : pose;
}

DroidArmPlacement DroidBody::leftArm(DroidPose resolved)
{
    if (resolved == DroidPose::celebrate)
        return {LeftShoulder, {48, 168}, {37, 108}, true, -15};
    // Poses other than celebrate leave this arm hanging with a closed hand; 180 turns the
    // fingers-up drawing to point down.
    return {LeftShoulder, {66, 269}, {70, 323}, false, 180};
}

DroidArmPlacement DroidBody::rightArm(DroidPose resolved)
{
    switch (resolved) {
    case DroidPose::wave:
        return {RightShoulder, {273, 176}, {279, 113}, true, 12};
    case DroidPose::presenting:
        return {RightShoulder, {266, 261}, {284, 222}, true, 40};
    case DroidPose::thinking:
        return {RightShoulder, {251, 258}, {214, 171}, false, 12};
    case DroidPose::celebrate:
        return {RightShoulder, {273, 176}, {279, 113}, true, 12};
    case DroidPose::relaxed:
    // An unresolved automatic ends up with the hanging arm as well.
    case DroidPose::automatic:
        break;
    }
    return {RightShoulder, {254, 269}, {250, 323}, false, 180};
}

QPainterPath DroidBody::torsoPath(const QRectF &frame)
{
    const double w = frame.width(), h = frame.height();
    // Built at the origin from fractions of the frame and moved at the end. The control point at
    // -0.05 h lifts the upper right edge slightly over the frame, by about 1 unit for a height of
    // 139.
    QPainterPath path(QPointF(0.22 * w, 0));
    path.quadTo(QPointF(w, -0.05 * h), QPointF(w, 0.22 * h));
    path.cubicTo(QPointF(w, 0.7 * h), QPointF(0.9 * w, h), QPointF(0.73 * w, h));
    path.lineTo(QPointF(0.27 * w, h));
    path.cubicTo(QPointF(0.1 * w, h), QPointF(0, 0.7 * h), QPointF(0, 0.22 * h));
    path.quadTo(QPointF(0, 0), QPointF(0.22 * w, 0));
    path.closeSubpath();
    return path.translated(frame.topLeft());
}

QString DroidBody::accessibleName(DroidExpression expression)
{
    return droidExpressionDisplayName(expression) + QStringLiteral(" robot");
}

QString DroidBody::accessibleValue(DroidExpression expression, DroidPose pose)
{
    return droidPoseDisplayName(resolvedPose(expression, pose));
}

void DroidBody::paintBody(QPainter &painter, DroidPose resolved, const DroidPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath ground = ellipse(centred({172, 16}, {160, 360}));
    shadow(painter, ground, {withAlpha(Qt::black, 0.16), 9, {}});

    // Arms go first, behind neck and torso; the hands wait until the end to lie over the torso and
    // the arm ends.
    const DroidArmPlacement left = leftArm(resolved), right = rightArm(resolved);
    paintArm(painter, left, palette);
    paintArm(painter, right, palette);

    const QRectF neck = centred({48, 46}, {160, 183});
    fill(painter, capsule(neck), palette.accent(neck));
    for (int i = 0; i < 3; ++i)
        painter.fillPath(capsule(centred({38, 3}, {160, 174.0 + 9 * i})), withAlpha(Qt::black, 0.22));
    const QRectF pelvis = centred({103, 46}, {160, 321});
    fill(painter, roundedRect(pelvis, 24), palette.accent(pelvis));

    const QRectF torsoFrame = centred({140, 139}, {160, 262});
    const QPainterPath torso = torsoPath(torsoFrame);
    shadow(painter, torso, {withAlpha(Qt::black, 0.25), 6, {3, 6}});
    fill(painter, torso, DroidPalette::shell(torsoFrame), {withAlpha(Qt::white, 0.7), 2});
    const QRectF panel = centred({98, 72}, {160, 249});
    fill(painter, roundedRect(panel, 22), palette.accent(panel), {withAlpha(Qt::white, 0.6), 1});
    paintChestCore(painter, palette);
    // Three bars 30, 25 and 20 wide, at y 297, 304 and 311, below the panel's lower edge at 285.
    for (int i = 0; i < 3; ++i)
        painter.fillPath(capsule(centred({30.0 - 5 * i, 3}, {160, 297.0 + 7 * i})),
                         QColor::fromRgbF(0.3f, 0.4f, 0.59f));

    paintHand(painter, left, palette);
    paintHand(painter, right, palette);
    painter.restore();
}

void DroidBody::paintMarksOnBody(QPainter &painter, DroidExpression expression, const DroidPalette &palette,
                                const DroidLiveInputs &live)
{
    painter.save();
    // Puts the face drawing's origin where the head's top left corner falls, so DroidFace can work
    // in its own design space.
    const QRectF head = centred(DroidFace::DesignSize, HeadCentre);
    painter.translate(head.topLeft());
    DroidFace::paintMarksOnHead(painter, expression, palette, live);
    painter.restore();
}
