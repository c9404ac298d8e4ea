/*
 * Turns raw gesture numbers into values that can be stored, drawn or shown, checking the range
 * before each conversion to an integer.
 */
#include "design-screen/SpecEditGeometry.h"

#include <algorithm>
#include <cmath>

double SpecEditGeometry::offset(const QJsonValue &value)
{
    return value.isDouble() ? value.toDouble() : 0;
}

bool SpecEditGeometry::fitsInteger(double value)
{
    // 2^63 itself is out of range; every double below it converts exactly.
    constexpr double limit = 9223372036854775808.0;
    return std::isfinite(value) && value >= -limit && value < limit;
}

// An offset of 10 moved by 2.5 gives 13, and -10 moved by -2.5 gives -13.
std::optional<qint64> SpecEditGeometry::movedOffset(double offset, double delta)
{
    const double moved = std::round(offset + delta);
    if (!fitsInteger(moved))
        return std::nullopt;
    return std::llround(offset + delta);
}

std::optional<qint64> SpecEditGeometry::resizedSide(double startSide, double delta)
{
    // The sum has to come first: std::max then passes a NaN on to the check below, where the other
    // order would turn it into 24. A side of 100 resized by -90.5 becomes 24, by 10.9 it becomes
    // 110.
    const double side = std::trunc(std::max(startSide + delta, minimumSide));
    if (!fitsInteger(side))
        return std::nullopt;
    return qint64(side);
}

QPoint SpecEditGeometry::drawable(QPointF offset)
{
    static constexpr double far = 1 << 24;
    const auto held = [](double value) { return std::isfinite(value) ? int(std::round(std::clamp(value, -far, far))) : 0; };
    return QPoint(held(offset.x()), held(offset.y()));
}

QString SpecEditGeometry::sizeLabel(double width, double height)
{
    const auto whole = [](double value) { return fitsInteger(value) ? qint64(value) : qint64(0); };
    return QString::asprintf("%lld \u00d7 %lld", static_cast<long long>(whole(width)), static_cast<long long>(whole(height)));
}
