#pragma once

class QColor;
class QWidget;

// Sets the colour a label or spinner draws its text in. Set on each widget:
// a style sheet higher up stops a colour from passing down by itself.
void setTextInk(QWidget &widget, const QColor &colour);
