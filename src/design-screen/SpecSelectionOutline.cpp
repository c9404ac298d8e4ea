/*
 * Draws a dashed rounded frame in the palette's highlight colour, letting mouse events through to
 * what lies beneath.
 */
#include "design-screen/SpecSelectionOutline.h"

#include <QPainter>

SpecSelectionOutline::SpecSelectionOutline(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SpecSelectionOutline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Dashes count in pen widths: at width 2, 4 drawn and 3 empty.
    pen.setDashPattern({2, 1.5});
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}
