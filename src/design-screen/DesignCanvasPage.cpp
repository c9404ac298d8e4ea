/*
 * Paints one flat tint over the part of the page being redrawn; a new tint schedules a repaint,
 * and a fully transparent one paints nothing.
 */
#include "design-screen/DesignCanvasPage.h"

#include <QPaintEvent>
#include <QPainter>

DesignCanvasPage::DesignCanvasPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("designCanvasSheet"));
}

void DesignCanvasPage::setTint(const QColor &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void DesignCanvasPage::paintEvent(QPaintEvent *event)
{
    if (m_tint.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), m_tint);
}
