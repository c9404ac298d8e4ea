/*
 * Rounds the requested size up to a whole side of at least 1, so 9.2 gives 10; the fallback symbol
 * ignores the caller's colour.
 */
#include "design-screen/SpecSymbols.h"

#include "chrome/SymbolIcons.h"

#include <QtMath>

QPixmap SpecSymbols::pixmap(const QString &name, const QColor &color, qreal pointSize, qreal devicePixelRatio)
{
    const int side = qMax(1, qCeil(pointSize));
    if (SymbolIcons::has(name))
        return SymbolIcons::pixmap(name, color, side, devicePixelRatio);
    return SymbolIcons::pixmap(QStringLiteral("circle.dotted"), QColor(Qt::gray), side, devicePixelRatio);
}
