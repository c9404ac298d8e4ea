#pragma once

#include "design/SpecAttributes.h"

#include <QFont>

// The one table of named text styles: each style's point size and weight,
// over the application font.
class SpecTextFonts
{
public:
    static qreal pointSize(SpecTextStyle style);
    static QFont font(SpecTextStyle style, std::optional<SpecFontWeight> weight = std::nullopt);
    // The system font at a point size and weight.
    static QFont system(qreal pointSize, SpecFontWeight weight = SpecFontWeight::regular);
};
