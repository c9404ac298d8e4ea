#pragma once

#include <QColor>

// The fixed hues the screens name by their system names.
namespace SystemColors {
inline QColor gray()
{
    return QColor(0x8e, 0x8e, 0x93);
}
inline QColor yellow()
{
    return QColor(0xff, 0xcc, 0x00);
}
inline QColor green()
{
    return QColor(0x34, 0xc7, 0x59);
}
inline QColor red()
{
    return QColor(0xff, 0x3b, 0x30);
}
inline QColor purple()
{
    return QColor(0xaf, 0x52, 0xde);
}
// An opaque grey at a white level from 0 (black) to 1 (white).
inline QColor white(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}
} // namespace SystemColors
