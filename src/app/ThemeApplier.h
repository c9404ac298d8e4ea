#pragma once

#include <QObject>
#include <QPalette>

struct Palette;
class ThemeStore;

// Keeps the application's widget palette, colour scheme and base font in step
// with the theme store: light widgets for the light theme, dark ones for every
// other, switched at once when the theme changes.
class ThemeApplier : public QObject
{
    Q_OBJECT

public:
    explicit ThemeApplier(ThemeStore &theme, QObject *parent = nullptr);

    void apply();

    static QPalette widgetPalette(const Palette &palette);

private:
    ThemeStore &m_theme;
};
