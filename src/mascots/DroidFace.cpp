/*
 * Draws the droid's head in two parts: a shell that depends on the palette, and eye and mouth
 * marks that follow the face and the live values. eye and mouthAndBrow turn a face into Mark
 * paths. paintMarks then squashes and shifts the eyes, prefers the open speaking mouth to the
 * face's own, and paints halos before solid marks. paintFitted lays down the cached shell first
 * and then calls paintMarksOnHead, which sets the marks on the visor.
 */
#include "mascots/DroidFace.h"

#include "mascots/DesignFit.h"
#include "mascots/DroidBodyCache.h"
#include "mascots/DroidPaint.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace DroidPaint;

namespace {

using E = DroidExpression;

struct Mark
{
    QPainterPath path;
    double width = 0; // 0: filled
    Qt::PenJoinStyle join = Qt::RoundJoin;
};

QPainterPath quadArc(QPointF from, QPointF control, QPointF to)
{
    QPainterPath path(from);
    path.quadTo(control, to);
    return path;
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    return path;
}

QPainterPath line(QPointF from, QPointF to)
{
    return polyline({from, to});
}

Mark filledEllipse(const QRectF &rect)
{
    return {ellipse(rect), 0};
}

// One eye with its centre line cx; `left` picks the shape of the left eye where the two differ.
Mark eye(E expression, double cx, bool left)
{
    switch (expression) {
    case E::happy:
    case E::celebrating:
        // The curve does not reach its control point: with the ends at 32 and the control at 14,
        // the top of the arc lies halfway, at 23.
        return {quadArc({cx - 7, 32}, {cx, 14}, {cx + 7, 32}), 4, Qt::MiterJoin};
    case E::thinking:
    case E::curious:
        return filledEllipse(left ? QRectF(cx - 2, 23, 11, 15) : QRectF(cx - 2, 19, 11, 20));
    case E::coding:
        // These points are absolute and ignore cx. They fit the centres 30 and 80 that paintMarks
        // passes, so moving those would leave the coding eyes behind.
        return {left ? polyline({{35, 21}, {25, 29}, {35, 37}}) : polyline({{75, 21}, {85, 29}, {75, 37}}), 4};
    case E::explaining:
    case E::speaking:
        return filledEllipse({cx - 6, 21, 13, 20});
    case E::confident:
        return filledEllipse({cx - 7, 26, 16, 10});
    case E::focused:
        return filledEllipse({cx - 8, 29, 18, 7});
    case E::surprised:
        return filledEllipse({cx - 8, 19, 17, 24});
    case E::sleepy:
        return {line({cx - 7, 32}, {cx + 7, 32}), 4};
    case E::winking:
        if (left)
            return filledEllipse({cx - 6, 21, 13, 20});
        return {polyline({{cx - 7, 27}, {cx + 5, 32}, {cx - 7, 35}}), 4};
    }
    return filledEllipse({cx - 6, 21, 13, 20});
}

Mark smile(double controlY)
{
    // A larger controlY bends the mouth deeper, by half the distance from 53: 75 puts its lowest
    // point at 64, 58 only at 55.5.
    return {quadArc({44, 53}, {60, controlY}, {76, 53}), 4, Qt::MiterJoin};
}

Mark brow()
{
    return {line({76, 11}, {91, 8}), 3};
}

QList<Mark> mouthAndBrow(E expression)
{
    switch (expression) {
    case E::happy:
    case E::celebrating:
    case E::winking:
        return {smile(75)};
    case E::confident:
        return {smile(62)};
    case E::explaining:
        return {smile(67), brow()};
    case E::curious:
        return {smile(58), brow()};
    case E::thinking:
        return {{line({52, 58}, {68, 54}), 3}};
    case E::coding:
        return {{polyline({{50, 52}, {55, 57}, {50, 62}}), 3}, {line({62, 62}, {72, 62}), 3}};
    case E::focused:
        return {{line({49, 55}, {71, 55}), 3}};
    case E::speaking:
        return {filledEllipse({48, 48, 24, 17})};
    case E::surprised:
        return {filledEllipse({53, 50, 14, 20})};
    case E::sleepy:
        return {filledEllipse({55, 53, 10, 7})};
    }
    return {};
}

void paintMark(QPainter &painter, const Mark &mark, const QColor &color, bool glow)
{
    // The halo reaches 3 units past the mark: strokeGlow adds twice the radius to the pen, so a 4
    // wide line glows 10 wide and a filled shape gets a 6 wide stroke along its edge.
    const Shadow halo{withAlpha(color, 0.6), 3, {}};
    if (mark.width <= 0) {
        if (glow)
            strokeGlow(painter, mark.path, 0, halo);
        else
            painter.fillPath(mark.path, color);
        return;
    }
    if (glow)
        strokeGlow(painter, mark.path, mark.width, halo);
    else
        painter.strokePath(mark.path, QPen(color, mark.width, Qt::SolidLine, Qt::RoundCap, mark.join));
}

} // namespace

double DroidFace::eyeSquash(double lidClose)
{
    // The floor keeps a thin slit when the lid is shut: 0.5 gives 0.5, but 1 gives 0.06 instead of
    // a flat nothing. A value that is not finite counts as an open eye.
    return std::isfinite(lidClose) ? std::max(1 - lidClose, 0.06) : 1.0;
}

double DroidFace::gazeShift(double pupilOffset)
{
    // Turns a share of the marks' width into units, so 0.05 moves the eyes 6 units to the right; a
    // value that is not finite means no shift.
    return std::isfinite(pupilOffset) ? pupilOffset * GazeUnits : 0.0;
}

std::optional<QRectF> DroidFace::speakingMouth(double m)
{
    // Written as a negated comparison so that NaN also counts as closed.
    if (!(m > 0.01))
        return std::nullopt;
    // The mouth grows around the fixed centre (60, 56): at 0.5 it is 25 x 14 with its corner at
    // (47.5, 49), at 1 it is 28 x 22.
    const double w = 22 + 6 * m, h = 6 + 16 * m;
    return QRectF(60 - w / 2, 56 - h / 2, w, h);
}

QString DroidFace::accessibleName(DroidExpression expression)
{
    return droidExpressionDisplayName(expression) + QStringLiteral(" agent face");
}

void DroidFace::paintMarks(QPainter &painter, const QSizeF &size, DroidExpression expression, const QColor &color,
                           const DroidLiveInputs &live, double eyeLine)
{
    // The negated test turns away NaN as well as zero and negative sizes.
    if (!(size.width() > 0 && size.height() > 0))
        return;
    // Qt applies the leftmost transform first: the eye line moves to 0, the height is scaled
    // there, then the line moves back with the gaze added. With eyeLine 28 and a lid at 0.5, a
    // point at y 38 lands on 33 while y 28 stays put.
    const QTransform eyes = QTransform::fromTranslate(0, -eyeLine) * QTransform::fromScale(1, eyeSquash(live.lidClose))
        * QTransform::fromTranslate(gazeShift(live.pupilOffset), eyeLine);
    QList<Mark> eyeMarks;
    for (double cx : {30.0, 80.0})
        eyeMarks.append(eye(expression, cx, cx < 55));
    QList<Mark> mouthMarks;
    // An open speaking mouth replaces the face's whole mouth list, so the brow of explaining or
    // curious goes too while it is open.
    if (const auto open = speakingMouth(live.mouthOpen))
        mouthMarks.append(filledEllipse(*open));
    else
        mouthMarks = mouthAndBrow(expression);

    painter.save();
    // The two axes scale separately, so a canvas with other proportions than 120 x 76 stretches
    // the marks.
    painter.scale(size.width() / MarksSize.width(), size.height() / MarksSize.height());
    // All halos go down before the first solid mark, so no halo tints a neighbouring mark.
    for (bool glow : {true, false}) {
        // The eyes in a layer of their own: gaze moves them, a blink squashes them towards the eye line.
        painter.save();
        // Combined with the scale above rather than replacing it, so the shift stays in marks
        // units; the pen width is squashed along with the path.
        painter.setTransform(eyes, true);
        for (const Mark &mark : eyeMarks)
            paintMark(painter, mark, color, glow);
        painter.restore();
        for (const Mark &mark : mouthMarks)
            paintMark(painter, mark, color, glow);
    }
    painter.restore();
}

void DroidFace::paintShell(QPainter &painter, const DroidPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted from back to front: the bulb covers the top of the stalk, and the shell covers its
    // foot and the inner part of the ears.
    const QRectF stalk = centred({9, 24}, {92, 16});
    fill(painter, capsule(stalk), DroidPalette::shell(stalk));
    const QPainterPath bulb = ellipse(centred({12, 12}, {92, 6}));
    shadow(painter, bulb, {withAlpha(palette.cyan, 0.6), 5, {}});
    fill(painter, bulb, palette.cyan);
    for (double x : {14.0, 170.0}) {
        const QRectF ear = centred({24, 54}, {x, 85});
        fill(painter, capsule(ear), palette.accent(ear), {withAlpha(Qt::white, 0.5), 1});
    }
    const QRectF shellFrame = centred({160, 122}, {92, 84});
    const QPainterPath shellPath = roundedRect(shellFrame, 39);
    shadow(painter, shellPath, {withAlpha(Qt::black, 0.28), 5, {0, 6}});
    fill(painter, shellPath, DroidPalette::shell(shellFrame), {withAlpha(Qt::white, 0.8), 2});
    const QRectF visor = centred({136, 91}, {92, 84});
    QLinearGradient glass(visor.topLeft(), visor.bottomRight());
    glass.setColorAt(0, QColor::fromRgbF(0.08f, 0.14f, 0.28f));
    glass.setColorAt(1, QColor::fromRgbF(0.015f, 0.025f, 0.09f));
    fill(painter, roundedRect(visor, 28), glass, {withAlpha(palette.blue, 0.7), 2});
    // The glare and the chin light lie clear of the marks, so they can be drawn before them.
    painter.save();
    // The origin moves to the glare's centre first, so the rotation tilts the capsule in place
    // instead of swinging it around the head's corner.
    painter.translate(80, 48);
    painter.rotate(-7);
    painter.fillPath(capsule(centred({78, 5}, {0, 0})), withAlpha(Qt::white, 0.14));
    painter.restore();
    painter.fillPath(capsule(centred({24, 3}, {92, 136})), withAlpha(palette.blue, 0.5));
    painter.restore();
}

void DroidFace::paintMarksOnHead(QPainter &painter, DroidExpression expression, const DroidPalette &palette,
                                 const DroidLiveInputs &live)
{
    // Gives the area from (32, 48) to (152, 124), which lies inside the visor, 2 units below its
    // centre.
    const QRectF marks = centred(MarksSize, {92, 86});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(marks.topLeft());
    paintMarks(painter, marks.size(), expression, palette.cyan, live);
    painter.restore();
}

void DroidFace::paintFitted(QPainter &painter, const QSizeF &size, DroidExpression expression,
                            const DroidPalette &palette, const DroidLiveInputs &live)
{
    const DesignFit fit = DesignFit::of(size, DesignSize);
    if (!fit.drawable())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    // The shell pixmap is already rendered at fit.scale, so it is drawn before the fit transform
    // is set; afterwards it would be scaled twice.
    painter.drawPixmap(fit.offset, DroidBodyCache::headShell(palette, fit.scale, ratio));
    painter.setTransform(fit.transform(), true);
    paintMarksOnHead(painter, expression, palette, live);
    painter.restore();
}
