/*
 * Computes the frame from one width: the screen's width is chosen first, and the outer size and
 * corners follow from it and the kind's proportions. Drags are judged in points and then returned
 * as fractions of the screen.
 */
#include "devices/DeviceSkinLayout.h"

#include <QLineF>

#include <algorithm>

namespace DeviceSkinLayout {

namespace {

constexpr double Margin = 12;

// Clamping puts a drag that ends outside the screen on its edge. The caller must have ruled out a
// zero size, which is divided by here.
QPointF normalised(QPointF point, QSizeF screen)
{
    return {std::clamp(point.x() / screen.width(), 0.0, 1.0), std::clamp(point.y() / screen.height(), 0.0, 1.0)};
}

} // namespace

KindShape shapeOf(Simulator::Kind kind)
{
    switch (kind) {
    case Simulator::Kind::Pad:
        return {0.045, 0.06, 0.035, 3.0 / 4.0};
    case Simulator::Kind::Watch:
        return {0.08, 0.28, 0.24, 50.0 / 61.0};
    case Simulator::Kind::Vision:
        return {0.02, 0.04, 0.03, 16.0 / 9.0};
    case Simulator::Kind::Phone:
        break;
    }
    return {0.035, 0.16, 0.13, 6.0 / 13.0};
}

double screenAspect(QSizeF imageSize, Simulator::Kind kind)
{
    if (imageSize.height() > 0)
        return imageSize.width() / imageSize.height();
    return shapeOf(kind).defaultAspect;
}

Layout deviceLayout(QSizeF offered, double aspect, Simulator::Kind kind)
{
    const KindShape shape = shapeOf(kind);
    const double b = shape.bezel;
    const double byHeight = (1 - 2 * b / aspect) * (offered.height() - Margin) * aspect;
    const double byWidth = (offered.width() - Margin) * (1 - 2 * b);
    const double screenWidth = std::min(byHeight, byWidth);
    // The bezel is a share of the outer width on all four sides. A phone at 6:13 offered 412 by
    // 1012 is limited by width: screen 372 by 806, outer 400 by 834.
    const double outerWidth = screenWidth / (1 - 2 * b);
    const double screenHeight = screenWidth / aspect;
    const double outerHeight = 2 * b * outerWidth + screenHeight;
    return {QSizeF(outerWidth, outerHeight), QSizeF(screenWidth, screenHeight), shape.outerCorner * outerWidth,
            shape.screenCorner * screenWidth};
}

std::optional<Gesture> handleDragEnd(QPointF start, QPointF end, QSizeF screen)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(screen.width() > 0) || !(screen.height() > 0))
        return std::nullopt;
    const QPointF from = normalised(start, screen);
    // Moving by (4, 3) is 5 points, a tap at the starting point; exactly 8 points is already a
    // swipe.
    if (QLineF(start, end).length() < SwipeDistance)
        return Gesture{Gesture::Type::Tap, from, from};
    return Gesture{Gesture::Type::Swipe, from, normalised(end, screen)};
}

} // namespace DeviceSkinLayout
