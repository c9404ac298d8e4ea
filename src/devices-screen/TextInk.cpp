/*
 * Recolours a widget's text by changing WindowText in a copy of its palette.
 */
#include "devices-screen/TextInk.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

void setTextInk(QWidget &widget, const QColor &colour)
{
    QPalette colours = widget.palette();
    colours.setColor(QPalette::WindowText, colour);
    widget.setPalette(colours);
}
