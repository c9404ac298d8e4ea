#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

// A drawing made in a fixed design space, scaled to fit an offered size with
// its proportions kept and centred. An empty or degenerate size gives scale 0:
// draw nothing.
struct DesignFit
{
    double scale = 0;
    QPointF offset;

    static DesignFit of(const QSizeF &offered, const QSizeF &design);
    bool drawable() const { return scale > 0; }
    QSizeF fitted(const QSizeF &design) const { return design * scale; }
    QTransform transform() const;
};
