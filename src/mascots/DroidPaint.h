#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The droid's shape vocabulary: shapes given by size and centre, capsules
// and continuous-cornered rectangles, outlines stroked inside the frame, and
// painted stand-ins for blurred shadows and glows.
namespace DroidPaint {

QRectF centred(const QSizeF &size, const QPointF &centre);
QPainterPath capsule(const QRectF &frame);
QPainterPath roundedRect(const QRectF &frame, double radius);
QPainterPath ellipse(const QRectF &frame);

struct Outline
{
    QColor color;
    double width = 0;
};

struct Shadow
{
    QColor color;
    double radius = 0;
    QPointF offset;
};

// Fills `shape`, then strokes its outline inside the frame when one is given.
void fill(QPainter &painter, const QPainterPath &shape, const QBrush &brush, const Outline &outline = {});
// A soft shadow or glow under `shape`: layered translucent copies growing to the radius.
void shadow(QPainter &painter, const QPainterPath &shape, const Shadow &shadow);
// The same, for a stroked mark of the given pen width.
void strokeGlow(QPainter &painter, const QPainterPath &mark, double width, const Shadow &glow);

QColor withAlpha(QColor color, double alpha);

} // namespace DroidPaint
