/*
 * Turns a theme's hex colours into a Qt widget palette and can install it on the application for a
 * while. AppPaletteScope copies the current application palette before it replaces it and sets
 * that copy again when destroyed, so nested scopes must end in reverse order.
 */
#include "support/ThemePalette.h"

#include "theme/Color.h"
#include "theme/Palette.h"

#include <QApplication>

namespace vantle::test {

QPalette themeWidgetPalette(AppTheme theme)
{
    const Palette colours = Palette::forTheme(theme);
    const QColor text = Color::fromHex(colours.plain);
    QPalette palette;
    palette.setColor(QPalette::Window, Color::fromHex(colours.background));
    palette.setColor(QPalette::Base, Color::fromHex(colours.surface));
    palette.setColor(QPalette::Button, Color::fromHex(colours.surface));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Highlight, Color::fromHex(colours.accent));
    palette.setColor(QPalette::Mid, Color::fromHex(colours.border));
    // Alpha is changed on a copy, as `text` itself belongs to the three text roles above.
    QColor placeholder = text;
    placeholder.setAlphaF(0.5);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    return palette;
}

AppPaletteScope::AppPaletteScope(AppTheme theme)
    : m_previous(QApplication::palette())
{
    QApplication::setPalette(themeWidgetPalette(theme));
}

AppPaletteScope::~AppPaletteScope()
{
    QApplication::setPalette(m_previous);
}

} // namespace vantle::test
