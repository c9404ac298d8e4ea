#include "terminal-screen/VerticalResizeHandle.h"

#include <QMouseEvent>
#include <QPainter>

VerticalResizeHandle::VerticalResizeHandle(std::function<double()> height, std::function<void(double)> setHeight,
                                           double minimum, double maximum, QWidget *parent)
    : QWidget(parent)
    , m_height(std::move(height))
    , m_setHeight(std::move(setHeight))
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    setObjectName(QStringLiteral("verticalResizeHandle"));
    setFixedHeight(Thickness);
    setCursor(Qt::SizeVerCursor);
}

void VerticalResizeHandle::dragChanged(double translation)
{
    if (!m_startHeight)
        m_startHeight = m_height();
    m_setHeight(std::clamp(*m_startHeight - translation, m_minimum, m_maximum));
}

void VerticalResizeHandle::dragEnded()
{
    m_startHeight.reset();
}

void VerticalResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    const int y = height() / 2;
    painter.drawLine(0, y, width(), y);
}

void VerticalResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressY = event->globalPosition().y();
}

void VerticalResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        dragChanged(event->globalPosition().y() - m_pressY);
}

void VerticalResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragEnded();
}
