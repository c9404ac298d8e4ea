/*
 * Holds an element's content and turns mouse input on it into selecting or moving while the store
 * is editing. A press records where it began and which renderer would move, movement past a
 * threshold starts the drag, and the release either selects the node or finishes the move. The
 * renderer that moves comes from moveTarget() and needn't be the body's own.
 */
#include "design-screen/SpecElementBody.h"

#include "design-screen/SpecEditGeometry.h"
#include "design-screen/SpecHug.h"
#include "design-screen/SpecRenderer.h"
#include "design/UISpecStore.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

SpecElementBody::SpecElementBody(SpecRenderer &renderer) : QWidget(&renderer), m_renderer(renderer)
{
    setObjectName(QStringLiteral("specElementBody"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SpecElementBody::setContent(QWidget *content)
{
    layout()->addWidget(content);
    layout()->setAlignment(content, SpecHug::vertical(content));
    // The body takes over the content's size policy, so the layout around it treats it like the
    // content itself.
    setSizePolicy(content->sizePolicy());
}

void SpecElementBody::setPlaceholder(QLabel *placeholder)
{
    m_placeholder = placeholder;
    if (!placeholder)
        return;
    // The placeholder lies over the content, outside the layout, so its geometry has to be set by
    // hand here and at each resize.
    placeholder->setParent(this);
    placeholder->setGeometry(rect());
    placeholder->show();
    placeholder->raise();
}

bool SpecElementBody::event(QEvent *event)
{
    // Out of its slot, the slot still sizes itself after the body.
    if (event->type() == QEvent::LayoutRequest && m_renderer.isFloating())
        m_renderer.updateGeometry();
    return QWidget::event(event);
}

void SpecElementBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_placeholder)
        m_placeholder->setGeometry(rect());
}

void SpecElementBody::mousePressEvent(QMouseEvent *event)
{
    if (!m_renderer.store().editing() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_moving = false;
    m_pressAt = event->globalPosition();
    m_moveTarget = m_renderer.moveTarget();
    event->accept();
}

void SpecElementBody::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    // Measured in global coordinates from the press, because local ones would shift as the widget
    // moves with the drag. Each step passes the whole distance, not the part since the last event.
    const QPointF delta = event->globalPosition() - m_pressAt;
    if (!m_moveTarget)
        return;
    if (!m_moving) {
        // A delta of (3, 2) is about 3.6 long and still a click; (3, 3) is about 4.2 and starts
        // the move.
        if (std::hypot(delta.x(), delta.y()) < SpecEditGeometry::moveThreshold)
            return;
        m_moving = true;
        m_moveTarget->setTranslation(delta);
        // Moving the element into the overlay layer may have hidden this
        // widget for a moment: keep the rest of the drag here.
        grabMouse();
        return;
    }
    m_moveTarget->setTranslation(delta);
}

void SpecElementBody::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    // The drag state is cleared before either outcome runs. Without a move target m_moving never
    // became true, so even a long drag ends as a selection.
    const bool moved = std::exchange(m_moving, false);
    const QPointer<SpecRenderer> target = std::exchange(m_moveTarget, nullptr);
    if (!moved) {
        m_renderer.selectNode();
        return;
    }
    // Last: writing rebuilds the target, which may hold this widget.
    if (target)
        target->finishMove(event->globalPosition() - m_pressAt);
}
