#include "chrome/CssRgba.h"

#include <QColor>

QString cssRgba(const QColor &colour)
{
    return cssRgba(colour, colour.alphaF());
}

QString cssRgba(const QColor &colour, double opacity)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(opacity);
}
