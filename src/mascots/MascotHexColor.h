#pragma once

#include <QColor>
#include <QStringView>

// The canvas mascots' colour texts: "#RRGGBB" or "#RRGGBBAA". The first
// character is dropped whatever it is; a text that is no 64-bit hex number
// gives 0 (black, or transparent at eight digits). There is no short form.
QColor mascotHexColor(QStringView hex);
