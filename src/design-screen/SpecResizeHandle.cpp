/*
 * Turns a left-button drag on a small round grip into resize calls on the renderer it refers to.
 * The press stores a start point, moves pass on the total offset from it rather than steps, and
 * the release ends the resize only if one had begun.
 */
#include "design-screen/SpecResizeHandle.h"

#include "design-screen/SpecRenderer.h"
#include "design-screen/SpecSymbols.h"
#include "design/UISpecStore.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

SpecResizeHandle::SpecResizeHandle(SpecRenderer &renderer) : m_renderer(renderer)
{
    setObjectName(QStringLiteral("specResizeHandle"));
    setFixedSize(side, side);
    setCursor(Qt::SizeFDiagCursor);
}

void SpecResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawEllipse(rect());
    const QPixmap arrows = SpecSymbols::pixmap(QStringLiteral("arrow.up.left.and.arrow.down.right"), Qt::white, 9,
                                               devicePixelRatioF());
    const QSizeF size = arrows.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), arrows);
}

void SpecResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_renderer.store().editing()) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_resizing = false;
    // Kept in global coordinates because the handle travels with the corner it drags, which would
    // shift local positions under a still pointer.
    m_pressAt = event->globalPosition();
}

void SpecResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF delta = event->globalPosition() - m_pressAt;
    // A click that moves less than one pixel resizes nothing. Once a drag has begun, small offsets
    // pass too, so returning to the start is still reported.
    if (!m_resizing && std::hypot(delta.x(), delta.y()) < 1)
        return;
    m_resizing = true;
    m_renderer.resizeBy(delta);
}

void SpecResizeHandle::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
    if (m_resizing)
        m_renderer.endResize();
    m_resizing = false;
}
