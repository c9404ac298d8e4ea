#pragma once

#include "theme/AppTheme.h"

#include <QPalette>

namespace vantle::test {

// The widget colours of a theme, as the application sets them for all its
// widgets: text roles in the theme's text colour, windows in its background.
QPalette themeWidgetPalette(AppTheme theme);

// The application's palette set to a theme's for as long as it lives, then
// put back.
class AppPaletteScope
{
public:
    explicit AppPaletteScope(AppTheme theme);
    ~AppPaletteScope();
    AppPaletteScope(const AppPaletteScope &) = delete;
    AppPaletteScope &operator=(const AppPaletteScope &) = delete;

private:
    QPalette m_previous;
};

} // namespace vantle::test
