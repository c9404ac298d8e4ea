#pragma once

#include "theme/AppTheme.h"

#include <QString>

// The colours of one theme as hex strings ("#" and six lower-case digits);
// views turn them into colours with Color::fromHex.
struct Palette
{
    QString accent;
    QString info;
    QString error;
    QString plain;
    QString background;
    QString surface;
    QString border;
    QString headerStart;
    QString headerEnd;
    bool isDark = true;

    static Palette forTheme(AppTheme theme);

    bool operator==(const Palette &) const = default;
};
