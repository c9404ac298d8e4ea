/*
 * Lies over its parent widget, takes left clicks and passes them on as a callback. A filter on the
 * parent keeps it fitted and on top.
 */
#include "notebooks-screen/CellClickOverlay.h"

#include <QEvent>
#include <QMouseEvent>

CellClickOverlay::CellClickOverlay(std::function<void()> clicked, QWidget *parent)
    : QWidget(parent)
    , m_clicked(std::move(clicked))
{
    setObjectName(QStringLiteral("cellClickOverlay"));
    setCursor(Qt::IBeamCursor);
    // The parent must not be null: its events and its size are both used here.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    raise();
}

void CellClickOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    // The body this sits on is replaced by the click: call after the event.
    QMetaObject::invokeMethod(
        this, [clicked = m_clicked] { clicked(); }, Qt::QueuedConnection);
}

bool CellClickOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // A child added later would be stacked above this layer and take its clicks, so it is raised
    // again.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}
