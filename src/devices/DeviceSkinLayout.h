#pragma once

#include "devices/Simulator.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

// The geometry of the drawn device frame and the reading of a finished drag
// on its screen: pure functions, so the skin's widget only paints.
namespace DeviceSkinLayout {

// The fixed proportions of one device kind.
struct KindShape
{
    double bezel;          // of the outer width
    double outerCorner;    // times the outer width
    double screenCorner;   // times the screen width
    double defaultAspect;  // screen width / height
};

KindShape shapeOf(Simulator::Kind kind);

// The screen's aspect: the image's when it has a height, else the kind's.
double screenAspect(QSizeF imageSize, Simulator::Kind kind);

struct Layout
{
    QSizeF outer;
    QSizeF screen;
    double outerCorner = 0;
    double screenCorner = 0;
};

// The device fitted into `offered`, keeping 12 points of each side free.
Layout deviceLayout(QSizeF offered, double aspect, Simulator::Kind kind);

// A gesture to send, in positions normalised to the screen (0 to 1).
struct Gesture
{
    enum class Type { Tap, Swipe };
    Type type;
    QPointF from;
    QPointF to;
};

// Movements shorter than this are taps.
inline constexpr double SwipeDistance = 8;

// What a drag from `start` to `end` (points from the screen's top left)
// means on a screen of `screen`; none when the screen has no size.
std::optional<Gesture> handleDragEnd(QPointF start, QPointF end, QSizeF screen);

} // namespace DeviceSkinLayout
