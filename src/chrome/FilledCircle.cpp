#include "chrome/FilledCircle.h"

#include <QPainter>
#include <QWidget>

void paintFilledCircle(QWidget *widget, const QColor &colour)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(widget->rect()));
}
