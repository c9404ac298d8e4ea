#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The idb arguments of simulator input, from positions normalised to the
// screen (0 to 1, origin top left) and the screen's size in points.
namespace SimulatorInput {

// The size "idb describe" printed: the whole numbers after "width_points="
// and "height_points="; none unless both are there and greater than 0.
std::optional<QSizeF> parseScreenPoints(const QString &describeOutput);

// "ui tap --udid <udid> <x> <y>"; none when the point falls off the screen.
std::optional<QStringList> tapArguments(const QString &udid, double x, double y, QSizeF points);

// "ui swipe --udid <udid> --duration <d> <x1> <y1> <x2> <y2>", the points
// clamped to the screen; none when a coordinate is not a number.
std::optional<QStringList> swipeArguments(const QString &udid, double x1, double y1, double x2, double y2,
                                          double seconds, QSizeF points);

QStringList typeArguments(const QString &udid, const QString &text);
QStringList homeArguments(const QString &udid);

} // namespace SimulatorInput
