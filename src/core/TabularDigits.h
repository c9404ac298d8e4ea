#pragma once

#include <QFont>

// Fonts whose ten digits all take one width, so a number that changes
// (a size while it is dragged, a slider's value) keeps its place.
class TabularDigits
{
public:
    // The font's own tabular figures where Qt can ask for them; the font
    // unchanged when its digits are even already; else the system's fixed
    // font at the same size, weight and slant.
    static QFont font(QFont font);
    // Whether 0 to 9 all advance alike in the font.
    static bool areEven(const QFont &font);
};
