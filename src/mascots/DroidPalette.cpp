/*
 * Supplies the droid's standard colours and the two diagonal gradients made for a given frame. The
 * gradients hold the frame's own corner points, so the shape they fill must use the same
 * coordinates.
 */
#include "mascots/DroidPalette.h"

const DroidPalette &DroidPalette::standard()
{
    static const DroidPalette palette{QColor::fromRgbF(0.2f, 0.37f, 0.96f), QColor::fromRgbF(0.53f, 0.3f, 0.91f),
                                      QColor::fromRgbF(0.26f, 0.91f, 1.0f)};
    return palette;
}

QLinearGradient DroidPalette::accent(const QRectF &frame) const
{
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    QColor faded = purple;
    // Only the alpha changes, so the last third fades out without a shift in hue.
    faded.setAlphaF(0.7f);
    gradient.setColorAt(0, cyan);
    gradient.setColorAt(1.0 / 3, blue);
    gradient.setColorAt(2.0 / 3, purple);
    gradient.setColorAt(1, faded);
    return gradient;
}

QLinearGradient DroidPalette::shell(const QRectF &frame)
{
    // The stops are built once and shared; only the gradient's end points differ between calls.
    static const QGradientStops stops = {{0, Qt::white},
                                         {0.32, QColor::fromRgbF(0.88f, 0.94f, 1.0f)},
                                         {0.72, QColor::fromRgbF(0.62f, 0.72f, 0.86f)},
                                         {1.0, QColor::fromRgbF(0.32f, 0.42f, 0.62f)}};
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setStops(stops);
    return gradient;
}
