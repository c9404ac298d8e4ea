/*
 * Asks the font for equal-width digits, measures whether they came out equal, and otherwise swaps
 * in the system's fixed font with the caller's size, weight and slant.
 */
#include "core/TabularDigits.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

QFont TabularDigits::font(QFont font)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    font.setFeature(QFont::Tag("tnum"), 1);
#endif
    if (areEven(font))
        return font;
    // Without the feature, or a font without such figures: a fixed font's
    // digits are even by nature.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pointSizeF() is -1 for a font sized in pixels, so the size is carried over in the unit it
    // was set in.
    if (font.pointSizeF() > 0)
        fixed.setPointSizeF(font.pointSizeF());
    else
        fixed.setPixelSize(font.pixelSize());
    fixed.setWeight(font.weight());
    fixed.setItalic(font.italic());
    return fixed;
}

bool TabularDigits::areEven(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        // Advances are fractional, so differences up to 0.01 still count as equal.
        if (std::abs(metrics.horizontalAdvance(QLatin1Char(digit)) - zero) > 0.01)
            return false;
    }
    return true;
}
