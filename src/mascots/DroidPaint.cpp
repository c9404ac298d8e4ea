#include "mascots/DroidPaint.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>

namespace DroidPaint {

namespace {
constexpr int ShadowSteps = 3;
}

QRectF centred(const QSizeF &size, const QPointF &centre)
{
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

QPainterPath capsule(const QRectF &frame)
{
    return roundedRect(frame, std::min(frame.width(), frame.height()) / 2);
}

QPainterPath roundedRect(const QRectF &frame, double radius)
{
    QPainterPath path;
    const double r = std::min({radius, frame.width() / 2, frame.height() / 2});
    path.addRoundedRect(frame, r, r);
    return path;
}

QPainterPath ellipse(const QRectF &frame)
{
    QPainterPath path;
    path.addEllipse(frame);
    return path;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

void fill(QPainter &painter, const QPainterPath &shape, const QBrush &brush, const Outline &outline)
{
    painter.fillPath(shape, brush);
    if (outline.width <= 0)
        return;
    // Stroked inside the frame: the stroke is clipped to the shape and doubled in width.
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.strokePath(shape, QPen(outline.color, outline.width * 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.restore();
}

void shadow(QPainter &painter, const QPainterPath &shape, const Shadow &s)
{
    const QPainterPath moved = shape.translated(s.offset);
    if (s.radius <= 0) {
        painter.fillPath(moved, s.color);
        return;
    }
    // Rings of growing width, each faint, add up to a blur-like falloff.
    painter.fillPath(moved, withAlpha(s.color, 0.5));
    for (int i = 1; i <= ShadowSteps; ++i) {
        QPainterPathStroker stroker;
        stroker.setWidth(s.radius * 2 * i / ShadowSteps);
        stroker.setJoinStyle(Qt::RoundJoin);
        painter.fillPath(stroker.createStroke(moved), withAlpha(s.color, 0.5 / ShadowSteps));
    }
}

// Marks glow on every tick, so their halo is one soft stroke rather than rings.
void strokeGlow(QPainter &painter, const QPainterPath &mark, double width, const Shadow &glow)
{
    QPen pen(withAlpha(glow.color, 0.35), width + glow.radius * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(mark.translated(glow.offset), pen);
}

} // namespace DroidPaint
