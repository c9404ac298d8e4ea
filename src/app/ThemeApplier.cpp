#include "app/ThemeApplier.h"

#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QApplication>

ThemeApplier::ThemeApplier(ThemeStore &theme, QObject *parent)
    : QObject(parent)
    , m_theme(theme)
{
    // On the theme's own signal as well: views that restyle through style
    // sheets when the theme changes take the widget palette in force at that
    // moment, so it must be the new one. Made before the views, this runs first.
    connect(&m_theme, &ThemeStore::themeChanged, this, &ThemeApplier::apply);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &ThemeApplier::apply);
    apply();
}

void ThemeApplier::apply()
{
    const QPalette palette = widgetPalette(m_theme.palette());
    if (QApplication::palette() != palette)
        QApplication::setPalette(palette);
    const QFont font = m_theme.font(1.0);
    if (QApplication::font() != font)
        QApplication::setFont(font);
}

QPalette ThemeApplier::widgetPalette(const Palette &p)
{
    const QColor background = Color::fromHex(p.background);
    const QColor surface = Color::fromHex(p.surface);
    const QColor text = Color::fromHex(p.plain);
    const QColor accent = Color::fromHex(p.accent);
    const QColor border = Color::fromHex(p.border);

    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, background);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::BrightText, Color::fromHex(p.error));
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, background);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, Color::fromHex(p.info));
    palette.setColor(QPalette::LinkVisited, Color::fromHex(p.info));
    palette.setColor(QPalette::Mid, border);
    palette.setColor(QPalette::Dark, border.darker(p.isDark ? 130 : 115));
    palette.setColor(QPalette::Light, surface.lighter(p.isDark ? 130 : 105));
    palette.setColor(QPalette::Shadow, p.isDark ? QColor(Qt::black) : border.darker(150));
    QColor placeholder = text;
    placeholder.setAlphaF(0.5);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    QColor disabled = text;
    disabled.setAlphaF(0.4);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}
