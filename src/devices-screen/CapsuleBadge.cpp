/*
 * Paints a rounded fill and lets QLabel draw the text over it.
 */
#include "devices-screen/CapsuleBadge.h"

#include <QPainter>

CapsuleBadge::CapsuleBadge(QWidget *parent)
    : QLabel(parent)
{
    setContentsMargins(7, 3, 7, 3);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleBadge::setColours(const QColor &fill, const QColor &ink)
{
    m_fill = fill;
    m_ink = ink;
    QPalette colours = palette();
    // The label draws plain text in this palette role, which is how the ink reaches it.
    colours.setColor(QPalette::WindowText, ink);
    setPalette(colours);
    update();
}

void CapsuleBadge::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLabel opens its own on the widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    QLabel::paintEvent(event);
}
