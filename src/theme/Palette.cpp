/*
 * Holds the literal colours of the themes and hands out one theme's set by value. A lookup builds
 * fresh strings, so code that needs several colours does well to keep the returned Palette.
 */
#include "theme/Palette.h"

namespace {

// The nine text arguments share one type and are matched by position to the member order of
// Palette, so a swapped pair still compiles and shows up only as wrong colours.
Palette make(const char *accent, const char *info, const char *error, const char *plain, const char *background,
             const char *surface, const char *border, const char *headerStart, const char *headerEnd, bool isDark)
{
    return Palette{QString::fromLatin1(accent),     QString::fromLatin1(info),
                   QString::fromLatin1(error),      QString::fromLatin1(plain),
                   QString::fromLatin1(background), QString::fromLatin1(surface),
                   QString::fromLatin1(border),     QString::fromLatin1(headerStart),
                   QString::fromLatin1(headerEnd),  isDark};
}

} // namespace

Palette Palette::forTheme(AppTheme theme)
{
    switch (theme) {
    case AppTheme::matrix:
        return make("#30d158", "#64d2ff", "#ff453a", "#f2f2f2", "#000000", "#141414", "#2a2a2a", "#00734d", "#004d73",
                    true);
    case AppTheme::amber:
        return make("#ffb000", "#ffd479", "#ff6b5a", "#f5ecd8", "#0d0a00", "#1a1400", "#3a2f10", "#6b4a00", "#3d2b00",
                    true);
    case AppTheme::ocean:
        return make("#4aa3ff", "#7fdbff", "#ff6b6b", "#eef4fb", "#070c12", "#111a24", "#22303f", "#0d3b66", "#134e6f",
                    true);
    case AppTheme::light:
        return make("#0a7f4f", "#0b6ea8", "#c0392b", "#1c1c1e", "#f6f6f4", "#ffffff", "#d8d8d4", "#0a7f4f", "#0b5e88",
                    false);
    case AppTheme::contrast:
        return make("#56b4e9", "#f0e442", "#d55e00", "#ffffff", "#000000", "#0f0f0f", "#4d4d4d", "#004c6d", "#00344d",
                    true);
    }
    // Reached only by a value outside the listed enumerators, such as one made by a cast; the
    // matrix case returns, so the recursion is one step deep.
    return forTheme(AppTheme::matrix);
}
