#pragma once

#include <QString>

class QColor;

// A colour as a style sheet's rgba() value, with its own alpha.
QString cssRgba(const QColor &colour);
// The colour's red, green and blue at `opacity`, whatever its own alpha.
QString cssRgba(const QColor &colour, double opacity);
