/*
 * Builds fonts from a table of named styles. A style is looked up for its size and default weight,
 * and system() then applies both to a copy of the application font, so the family and other traits
 * come from the application at the time of the call.
 */
#include "design-screen/SpecTextFonts.h"

#include <QApplication>

namespace {
struct StyleEntry {
    SpecTextStyle style;
    qreal size;
    SpecFontWeight weight;
};

constexpr StyleEntry styleTable[] = {
    {SpecTextStyle::largeTitle, 26, SpecFontWeight::regular},
    {SpecTextStyle::title, 22, SpecFontWeight::regular},
    {SpecTextStyle::title2, 17, SpecFontWeight::regular},
    {SpecTextStyle::title3, 15, SpecFontWeight::regular},
    {SpecTextStyle::headline, 13, SpecFontWeight::bold},
    {SpecTextStyle::subheadline, 11, SpecFontWeight::regular},
    {SpecTextStyle::body, 13, SpecFontWeight::regular},
    {SpecTextStyle::callout, 12, SpecFontWeight::regular},
    {SpecTextStyle::caption, 10, SpecFontWeight::regular},
    {SpecTextStyle::caption2, 10, SpecFontWeight::regular},
    {SpecTextStyle::footnote, 10, SpecFontWeight::regular},
};

const StyleEntry &entryFor(SpecTextStyle style)
{
    for (const StyleEntry &entry : styleTable) {
        if (entry.style == style)
            return entry;
    }
    // A style without a row falls back to index 6, the body row; adding or moving rows above it
    // changes the fallback.
    return styleTable[6];
}

QFont::Weight qtWeight(SpecFontWeight weight)
{
    switch (weight) {
    case SpecFontWeight::bold: return QFont::Bold;
    case SpecFontWeight::semibold: return QFont::DemiBold;
    case SpecFontWeight::medium: return QFont::Medium;
    case SpecFontWeight::light: return QFont::Light;
    case SpecFontWeight::heavy: return QFont::Black;
    // Leaves the switch to share the final return, which also catches values outside the enum.
    case SpecFontWeight::regular: break;
    }
    return QFont::Normal;
}
} // namespace

qreal SpecTextFonts::pointSize(SpecTextStyle style)
{
    return entryFor(style).size;
}

QFont SpecTextFonts::font(SpecTextStyle style, std::optional<SpecFontWeight> weight)
{
    const StyleEntry &entry = entryFor(style);
    // A given weight replaces only the table's weight: headline alone is 13 bold, headline with
    // light is 13 light.
    return system(entry.size, weight.value_or(entry.weight));
}

QFont SpecTextFonts::system(qreal pointSize, SpecFontWeight weight)
{
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(qtWeight(weight));
    return font;
}
