#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

// The droid's three colours. Every caller passes the standard one.
struct DroidPalette
{
    QColor blue;
    QColor purple;
    QColor cyan;

    static const DroidPalette &standard();

    // Cyan, blue, purple and purple at 70 %, corner to corner over `frame`.
    QLinearGradient accent(const QRectF &frame) const;
    // The white-to-steel metal of the body, the same for every palette.
    static QLinearGradient shell(const QRectF &frame);

    friend bool operator==(const DroidPalette &, const DroidPalette &) = default;
};
