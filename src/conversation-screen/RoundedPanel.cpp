/*
 * Paints a rounded box inside the contents margins and masks the widget to the same shape. New
 * colours need only a repaint, while the mask is computed on each resize. Two helpers for colours
 * and label styles follow.
 */
#include "conversation-screen/RoundedPanel.h"

#include "chrome/CssRgba.h"
#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(double radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
}

void RoundedPanel::setColors(const QColor &fill, const QColor &outline)
{
    m_fill = fill;
    m_outline = outline;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A colour that was never set is invalid and leaves out its part: no outline, or no fill.
    painter.setPen(m_outline.isValid() ? QPen(m_outline, 1) : Qt::NoPen);
    painter.setBrush(m_fill.isValid() ? QBrush(m_fill) : Qt::NoBrush);
    // The pen is one unit wide and centred on its path, so half a unit of inset keeps the whole
    // stroke inside.
    painter.drawRoundedRect(QRectF(contentsRect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

void RoundedPanel::resizeEvent(QResizeEvent *event)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(contentsRect()), m_radius, m_radius);
    // The mask also cuts off child widgets at the corners, which painting alone could not do.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    QWidget::resizeEvent(event);
}

QColor withOpacity(QColor colour, double opacity)
{
    // Multiplies the alpha already there: a colour at 0.5 taken at 0.5 ends at 0.25.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

QString textColorCss(const QColor &colour)
{
    return QStringLiteral("color: %1;").arg(cssRgba(colour));
}
