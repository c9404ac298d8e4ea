#include "chrome/ResizeHandle.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

ResizeHandle::ResizeHandle(Qt::Edge edge, std::function<double()> size, std::function<void(double)> setSize,
                           double minimum, double maximum, QWidget *parent)
    : QWidget(parent)
    , m_edge(edge)
    , m_size(std::move(size))
    , m_setSize(std::move(setSize))
    , m_minimum(minimum)
    , m_maximum(maximum)
{
    Q_ASSERT(edge == Qt::RightEdge || edge == Qt::TopEdge);
    setObjectName(horizontal() ? QStringLiteral("panelResizeHandle") : QStringLiteral("verticalResizeHandle"));
    if (horizontal()) {
        setFixedWidth(Thickness);
        setCursor(Qt::SizeHorCursor);
    } else {
        setFixedHeight(Thickness);
        setCursor(Qt::SizeVerCursor);
    }
}

void ResizeHandle::dragChanged(double translation)
{
    if (!m_startSize)
        m_startSize = m_size();
    // A bottom panel grows as its top edge goes up.
    const double grown = horizontal() ? translation : -translation;
    m_setSize(std::clamp(*m_startSize + grown, m_minimum, m_maximum));
}

void ResizeHandle::dragEnded()
{
    m_pressAt.reset();
    m_startSize.reset();
}

double ResizeHandle::along(const QMouseEvent *event) const
{
    return horizontal() ? event->globalPosition().x() : event->globalPosition().y();
}

void ResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15);
    painter.fillRect(horizontal() ? QRect(width() / 2, 0, 1, height()) : QRect(0, height() / 2, width(), 1), line);
}

void ResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressAt = along(event);
}

void ResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return QWidget::mouseMoveEvent(event);
    dragChanged(along(event) - *m_pressAt);
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragEnded();
    QWidget::mouseReleaseEvent(event);
}
