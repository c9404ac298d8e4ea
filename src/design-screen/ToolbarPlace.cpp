/*
 * Turns a toolbar position between stored fractions, a centre point on the canvas and the result
 * of a drag. Reading replaces non-finite fractions, restingCenter maps fractions to points that
 * leave room for the bar, and dockAfterDrag maps a drop point back to fractions. None of these
 * changes the place it is called on; a drag returns a new value that the caller has to store.
 */
#include "design-screen/ToolbarPlace.h"

#include "config/SettingsStore.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// One axis of the resting centre: the fraction of the length, kept the
// margin inside both ends, or the middle when the bar does not fit.
double restingAxis(double fraction, double length, double extent)
{
    // For a length of 1000 and a bar of 100 the centre may lie from 64 to 936, so fraction 0 rests
    // at 64 and 0.95 at 936, not 950.
    const double low = extent / 2 + ToolbarPlace::Margin;
    const double high = length - extent / 2 - ToolbarPlace::Margin;
    if (low > high)
        return (low + high) / 2;
    return std::min(high, std::max(low, fraction * length));
}

double keptInside(double fraction)
{
    return std::min(ToolbarPlace::HighestFraction, std::max(ToolbarPlace::LowestFraction, fraction));
}

} // namespace

ToolbarPlace ToolbarPlace::stored(const SettingsStore &settings)
{
    return {finiteOr(settings.designToolbarRelX(), DefaultRelX), finiteOr(settings.designToolbarRelY(), DefaultRelY),
            settings.designToolbarOrient()};
}

void ToolbarPlace::store(SettingsStore &settings) const
{
    settings.setDesignToolbarOrient(orient);
    settings.setDesignToolbarRelX(relX);
    settings.setDesignToolbarRelY(relY);
}

QPointF ToolbarPlace::restingCenter(const QSizeF &canvas, const QSizeF &bar) const
{
    // Both sides must be 0; a bar with one nonzero side goes through the normal rule.
    if (bar.width() == 0 && bar.height() == 0)
        return {canvas.width() - UnmeasuredInset, DefaultRelY * canvas.height()};
    return {restingAxis(relX, canvas.width(), bar.width()), restingAxis(relY, canvas.height(), bar.height())};
}

std::optional<ToolbarPlace> ToolbarPlace::dockAfterDrag(const QPointF &drop, const QSizeF &canvas) const
{
    const double width = canvas.width();
    const double height = canvas.height();
    // Written as !(width > 0) so that NaN is refused too, along with zero and negative sizes.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(drop.x())
        || !std::isfinite(drop.y()))
        return std::nullopt;

    const double fx = drop.x() / width;
    const double fy = drop.y() / height;
    enum Edge { left, right, top, bottom };
    // Distances to the four edges, in the order of Edge. A drop beyond an edge gives a negative
    // one, which is below SnapZone and so docks there.
    const std::array<double, 4> distance{fx, 1 - fx, fy, 1 - fy};
    const double nearest = *std::min_element(distance.begin(), distance.end());

    ToolbarPlace next = *this;
    if (nearest > SnapZone) {
        next.relX = keptInside(fx);
        next.relY = keptInside(fy);
        return next;
    }
    // The first edge in the array's order at the nearest distance wins.
    switch (static_cast<Edge>(std::find(distance.begin(), distance.end(), nearest) - distance.begin())) {
    case left:
    case right:
        next.orient = QString::fromLatin1(DefaultOrient);
        // The exact comparison holds because nearest was copied from this array. A drop at (100,
        // 300) on 1000 × 600 has distances 0.1, 0.9, 0.5 and 0.5: it docks left with relX 0 and
        // relY 0.5, as a column.
        next.relX = distance[left] == nearest ? 0.0 : 1.0;
        next.relY = keptInside(fy);
        break;
    case top:
    case bottom:
        next.orient = QString::fromLatin1(RowOrient);
        next.relY = distance[top] == nearest ? 0.0 : 1.0;
        next.relX = keptInside(fx);
        break;
    }
    return next;
}
