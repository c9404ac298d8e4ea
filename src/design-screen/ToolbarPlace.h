#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

class SettingsStore;

// Where the Design tab's floating toolbar rests: its centre as fractions of
// the tab's width and height, and whether it is a row ("h") or a column
// (every other word). Pure rules over plain values; the toolbar keeps the
// place in the settings store.
struct ToolbarPlace
{
    static constexpr double DefaultRelX = 0.95;
    static constexpr double DefaultRelY = 0.3;
    static constexpr auto DefaultOrient = "v";
    static constexpr auto RowOrient = "h";
    // Least gap between the bar and an edge of the tab, in points.
    static constexpr double Margin = 14.0;
    // A drop this near an edge (as a fraction of the width or height,
    // the bound included) docks the bar there.
    static constexpr double SnapZone = 0.16;
    // A place that is not docked stays this far inside the tab.
    static constexpr double LowestFraction = 0.05;
    static constexpr double HighestFraction = 0.95;
    // Until the bar has a size it sits this far left of the right edge.
    static constexpr double UnmeasuredInset = 40.0;

    double relX = DefaultRelX;
    double relY = DefaultRelY;
    QString orient = QString::fromLatin1(DefaultOrient);

    bool horizontal() const { return orient == QLatin1String(RowOrient); }

    // The stored place; a fraction that is not finite reads as its default.
    static ToolbarPlace stored(const SettingsStore &settings);
    // Stores the orientation, then both fractions.
    void store(SettingsStore &settings) const;

    // The bar's centre in a canvas of `canvas` for a bar of `bar`: each
    // fraction of the canvas, kept `Margin` inside both edges; centred when
    // the bar and both margins do not fit. A bar not yet measured (0 × 0)
    // sits near the right edge at 30 % of the height.
    QPointF restingCenter(const QSizeF &canvas, const QSizeF &bar) const;

    // The place after a drag let go with the bar's centre at `drop`: docked
    // to the nearest edge within the snap zone (left, right, top, bottom
    // win ties in that order; left and right make a column, top and bottom a
    // row), else the drop's fractions with the orientation kept. None for a
    // canvas without area or a drop that is not a finite point.
    std::optional<ToolbarPlace> dockAfterDrag(const QPointF &drop, const QSizeF &canvas) const;

    bool operator==(const ToolbarPlace &) const = default;
};
