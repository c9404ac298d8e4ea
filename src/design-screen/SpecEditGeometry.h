#pragma once

#include <QJsonValue>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <optional>

// The numbers the canvas's move and resize gestures write: moves round to
// the nearest integer (halves away from zero), resizes truncate and keep at
// least 24 points. A value that is not finite or leaves the 64-bit range
// gives none, and the gesture then writes nothing.
class SpecEditGeometry
{
public:
    static constexpr double minimumSide = 24;
    static constexpr double moveThreshold = 4;

    // "x"/"y" as drawn: a JSON number, anything else 0.
    static double offset(const QJsonValue &value);
    // The offset after a move by delta.
    static std::optional<qint64> movedOffset(double offset, double delta);
    // A side after a resize by delta from its size when the drag began.
    static std::optional<qint64> resizedSide(double startSide, double delta);
    // An offset in whole points a widget can be moved by; far-off values
    // are held at a distance no screen reaches.
    static QPoint drawable(QPointF offset);
    // "W × H" of a size, each truncated.
    static QString sizeLabel(double width, double height);

private:
    static bool fitsInteger(double value);
};
