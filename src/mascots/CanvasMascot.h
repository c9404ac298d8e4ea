#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <initializer_list>
#include <optional>

class QPainter;

// The five mascots drawn from vector shapes on a 320 x 380 design canvas.
enum class CanvasMascotKind { dragon, fox, owl, penguin, robot };

struct CanvasMascotFlags
{
    bool animate = false;
    bool speaking = false;
    bool waving = false;
    bool walking = false;
};

// Every moving value of one frame, from the absolute time alone.
struct CanvasMotion
{
    double t = 0; // seconds since 2001-01-01 UTC, 0 while motion is off
    double bob = 0;
    double legs = 0;
    double armDegrees = 0;
    double headDegrees = 0;
    double blink = 1; // vertical scale of the eyes
    double mouthHeight = 5;

    static CanvasMotion at(const CanvasMascotFlags &flags, double sinceReference, bool reduceMotion);
};

namespace CanvasMascot {
constexpr QSizeF DesignSize{320, 380};
constexpr double FrameSeconds = 1.0 / 30;

std::optional<CanvasMascotKind> forStyle(const QString &style);
QString styleName(CanvasMascotKind kind);
QString accessibleName(CanvasMascotKind kind);

// Draws the whole mascot into a canvas of `size`; nothing for an empty size.
void draw(QPainter &painter, const QSizeF &size, CanvasMascotKind kind, const CanvasMascotFlags &flags,
          const CanvasMotion &motion);
} // namespace CanvasMascot

// Fills the closed polygon through `points` with one flat mascot colour.
void fillPolygon(QPainter &painter, std::initializer_list<QPointF> points, const char *hex);
