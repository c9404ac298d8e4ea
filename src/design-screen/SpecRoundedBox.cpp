/*
 * Paints a rounded background and, on request, masks the widget to the same outline. Both painting
 * and masking take their path from shape(), so radius, border width and widget size decide them
 * together. A gradient wins over the plain fill for as long as its colour list is not empty.
 */
#include "design-screen/SpecRoundedBox.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

SpecRoundedBox::SpecRoundedBox(QWidget *parent) : QWidget(parent) {}

void SpecRoundedBox::setFill(const QColor &color)
{
    m_fill = color;
    // Without this paintEvent would keep drawing the old gradient over the new colour.
    m_gradient.clear();
    update();
}

void SpecRoundedBox::setGradient(const QList<QColor> &colors)
{
    m_gradient = colors;
    update();
}

void SpecRoundedBox::setRadius(qreal radius)
{
    m_radius = radius;
    updateMask();
    update();
}

void SpecRoundedBox::setBorder(const QColor &color, qreal width)
{
    m_border = color;
    m_borderWidth = width;
    update();
}

void SpecRoundedBox::setClipsChildren(bool clips)
{
    m_clipsChildren = clips;
    updateMask();
}

QPainterPath SpecRoundedBox::shape() const
{
    // A stroke is centred on its path, so a border 4 wide pulls the box in by 2 and its outer edge
    // meets the widget's edge.
    const qreal inset = m_borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = m_radius < 0 ? box.height() / 2 : m_radius;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

void SpecRoundedBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mask is a fixed region, so it has to be rebuilt for the new size.
    updateMask();
}

void SpecRoundedBox::updateMask()
{
    // A widget draws its children within its own mask.
    if (m_clipsChildren)
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
    else
        clearMask();
}

void SpecRoundedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shape();
    const QRectF box = path.boundingRect();
    if (!m_gradient.isEmpty()) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        // Three colours land at 0, 0.5 and 1; the minimum of 1 keeps the divisor from being zero
        // for a single colour.
        const int last = qMax(1, int(m_gradient.size()) - 1);
        for (int i = 0; i < m_gradient.size(); ++i)
            gradient.setColorAt(m_gradient.size() == 1 ? 0 : qreal(i) / last, m_gradient.at(i));
        painter.fillPath(path, gradient);
    } else {
        painter.fillPath(path, m_fill);
    }
    if (m_borderWidth > 0) {
        painter.setPen(QPen(m_border, m_borderWidth));
        painter.drawPath(path);
    }
}
