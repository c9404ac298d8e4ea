#pragma once

class QColor;
class QWidget;

// Paints `widget`'s whole square as one smooth circle in `colour`, with no
// outline: the look of the window dots and the status dots.
void paintFilledCircle(QWidget *widget, const QColor &colour);
