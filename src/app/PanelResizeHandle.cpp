#include "app/PanelResizeHandle.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

PanelResizeHandle::PanelResizeHandle(std::function<double()> width, std::function<void(double)> setWidth,
                                     double minimum, double maximum, QWidget *parent)
    : QWidget(parent)
    , m_width(std::move(width))
    , m_setWidth(std::move(setWidth))
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    setObjectName(QStringLiteral("panelResizeHandle"));
    setFixedWidth(HitWidth);
    setCursor(Qt::SizeHorCursor);
}

void PanelResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15);
    painter.fillRect(QRect(width() / 2, 0, 1, height()), line);
}

void PanelResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressX = event->globalPosition().x();
}

void PanelResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressX)
        return QWidget::mouseMoveEvent(event);
    if (!m_startWidth)
        m_startWidth = m_width();
    const double translation = event->globalPosition().x() - *m_pressX;
    m_setWidth(std::clamp(*m_startWidth + translation, m_minimum, m_maximum));
}

void PanelResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressX.reset();
    m_startWidth.reset();
    QWidget::mouseReleaseEvent(event);
}
