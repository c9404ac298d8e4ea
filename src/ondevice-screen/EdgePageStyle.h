#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

// The small pieces the on-device model pages are drawn from. Colours come
// from the settings window's palette (Link the accent, Base the surface, Text
// the plain colour, PlaceholderText the secondary), plus the fixed warning hues.
namespace EdgePageStyle {

inline const QColor orange(0xff, 0x95, 0x00);
inline const QColor red(0xff, 0x3b, 0x30);
inline const QColor blue(0x0a, 0x84, 0xff);

// Relative text sizes of the pages.
inline constexpr double Caption = 0.85;
inline constexpr double Caption2 = 0.78;
inline constexpr double Footnote = 0.9;
inline constexpr double Subheadline = 0.95;
inline constexpr double Title3 = 1.25;

// Wrapped plain text at `scale` times the font, in a palette role.
QLabel *text(const QString &text, double scale, QPalette::ColorRole role = QPalette::PlaceholderText,
             QWidget *parent = nullptr);
// Wrapped plain text in a fixed colour.
QLabel *tinted(const QString &text, double scale, const QColor &colour, QWidget *parent = nullptr);
// A symbol drawn `size` pixels square in `colour`.
QLabel *symbol(const QString &name, const QColor &colour, int size, QWidget *parent = nullptr);
// A symbol and a text side by side, both in `colour`.
QWidget *label(const QString &symbolName, const QString &text, const QColor &colour, double scale,
               QWidget *parent = nullptr);
// A fact row: a secondary symbol and label, a flexible space, and the value
// in the plain colour.
QWidget *factRow(const QString &symbolName, const QString &label, const QString &value, QWidget *parent = nullptr);
QColor secondary(const QWidget *widget);
QColor accent(const QWidget *widget);

} // namespace EdgePageStyle
