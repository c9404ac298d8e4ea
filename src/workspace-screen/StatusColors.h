#pragma once

#include "workspace/ColorizedDiff.h"
#include "workspace/GitChange.h"

#include <QColor>
#include <QPalette>

// The fixed hues of the git screens: the standard green, red, yellow and
// cyan, not theme colours; the secondary colour comes from the widget palette.
class StatusColors
{
public:
    static QColor green() { return {0x34, 0xc7, 0x59}; }
    static QColor red() { return {0xff, 0x3b, 0x30}; }
    static QColor yellow() { return {0xff, 0xcc, 0x00}; }
    static QColor cyan() { return {0x32, 0xad, 0xe6}; }
    static QColor secondary(const QPalette &palette) { return palette.color(QPalette::PlaceholderText); }

    static QColor of(GitChange::Tint tint, const QPalette &palette);
    // None (invalid) for plain lines: they keep the text colour.
    static QColor of(DiffLine::Tint tint);
};
