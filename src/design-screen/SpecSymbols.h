#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// Named symbols of UI specs; a name the icon set lacks draws a neutral
// dotted circle instead.
class SpecSymbols
{
public:
    static QPixmap pixmap(const QString &name, const QColor &color, qreal pointSize, qreal devicePixelRatio = 2.0);
};
