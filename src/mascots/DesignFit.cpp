/*
 * Takes the smaller of the two axis ratios as the scale and splits the leftover space evenly to
 * centre the drawing.
 */
#include "mascots/DesignFit.h"

#include <algorithm>
#include <cmath>

DesignFit DesignFit::of(const QSizeF &offered, const QSizeF &design)
{
    DesignFit fit;
    const double w = offered.width(), h = offered.height();
    if (!(w > 0 && h > 0 && design.width() > 0 && design.height() > 0) || !std::isfinite(w) || !std::isfinite(h))
        return fit;
    fit.scale = std::min(w / design.width(), h / design.height());
    // Offering 640 x 380 for a 320 x 380 design gives scale 1, offset (160, 0).
    fit.offset = {(w - design.width() * fit.scale) / 2, (h - design.height() * fit.scale) / 2};
    return fit;
}

QTransform DesignFit::transform() const
{
    return QTransform::fromTranslate(offset.x(), offset.y()).scale(scale, scale);
}
