/*
 * Translates a theme's hex colours into Qt colours for widgets. One function fills a whole
 * palette; the other mixes a single opaque colour. Both weaken the plain text colour to 60 %, the
 * first by alpha and the second by blending with the theme background.
 */
#include "chrome/SettingsPalette.h"

#include "theme/Color.h"

QPalette settingsPalette(const Palette &theme)
{
    const QColor background = Color::fromHex(theme.background);
    const QColor surface = Color::fromHex(theme.surface);
    const QColor plain = Color::fromHex(theme.plain);
    const QColor accent = Color::fromHex(theme.accent);
    QColor secondary = plain;
    secondary.setAlphaF(0.6);

    QPalette palette;
    // All three groups are filled, so a window that loses focus keeps its colours. Only the text
    // roles differ between groups: disabled text takes the secondary colour.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::Base, surface);
        palette.setColor(group, QPalette::AlternateBase, surface);
        palette.setColor(group, QPalette::Button, surface);
        palette.setColor(group, QPalette::Mid, Color::fromHex(theme.border));
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::Highlight, accent);
        // Selected text takes the background colour because it stands on the accent.
        palette.setColor(group, QPalette::HighlightedText, background);
        palette.setColor(group, QPalette::PlaceholderText, secondary);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, group == QPalette::Disabled ? secondary : plain);
    }
    return palette;
}

QColor settingsSecondaryColor(const Palette &theme)
{
    const QColor text = Color::fromHex(theme.plain);
    const QColor background = Color::fromHex(theme.background);
    // Works on each channel from 0 to 1: black text on white gives 0 * 0.6 + 1 * 0.4 = 0.4, a dark
    // grey. That equals the 60 % alpha colour laid over the theme background, but it does not
    // change on other surfaces.
    const auto mix = [](double a, double b) { return a * 0.6 + b * 0.4; };
    return QColor::fromRgbF(float(mix(text.redF(), background.redF())), float(mix(text.greenF(), background.greenF())),
                            float(mix(text.blueF(), background.blueF())));
}
