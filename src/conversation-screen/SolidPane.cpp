#include "conversation-screen/SolidPane.h"

#include <QPaintEvent>
#include <QPainter>

SolidPane::SolidPane(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
}

void SolidPane::setColor(const QColor &color)
{
    // An opaque pane must paint every pixel it owns.
    QColor solid = color;
    solid.setAlpha(255);
    if (solid == m_color)
        return;
    m_color = solid;
    update();
}

// A style sheet that says "transparent" for it takes the opaque paint away
// when it polishes the widget; the pane paints every pixel all the same.
bool SolidPane::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void SolidPane::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    for (const QRect &rect : event->region())
        painter.fillRect(rect, m_color);
}
