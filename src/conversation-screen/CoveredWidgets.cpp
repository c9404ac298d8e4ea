#include "conversation-screen/CoveredWidgets.h"

#include "chrome/Transition.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

CoveredWidgets::CoveredWidgets(QWidget *cover, const QList<QWidget *> &beneath, QObject *parent)
    : QObject(parent)
    , m_cover(cover)
{
    cover->installEventFilter(this);
    for (QWidget *widget : beneath) {
        m_beneath.append(widget);
        widget->installEventFilter(this);
    }
    sync();
}

bool CoveredWidgets::isPaused(const QWidget *widget) const
{
    return std::any_of(m_paused.begin(), m_paused.end(), [widget](const QPointer<QWidget> &p) { return p == widget; });
}

bool CoveredWidgets::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::DynamicPropertyChange: // a transition begins or ends
        sync();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// A cover on its way in or out shows what lies beneath, or a picture of it
// that is drawn from it.
bool CoveredWidgets::covers(const QWidget *widget) const
{
    return m_cover && widget && m_cover->isVisible() && !Transition::isRunning(m_cover)
           && widget->parentWidget() == m_cover->parentWidget()
           && m_cover->geometry().contains(widget->geometry());
}

// A widget is let go at once, so it repaints in the same pass as whatever
// uncovered it; it is paused a turn later, once a cover that just came has
// had its transition set going.
void CoveredWidgets::sync()
{
    for (qsizetype i = m_paused.size() - 1; i >= 0; --i) {
        QPointer<QWidget> widget = m_paused.at(i);
        if (covers(widget))
            continue;
        m_paused.removeAt(i);
        if (widget)
            widget->setUpdatesEnabled(true); // repaints it whole
    }
    const bool anyToPause = std::any_of(m_beneath.begin(), m_beneath.end(), [this](const QPointer<QWidget> &w) {
        return covers(w) && !isPaused(w);
    });
    if (!anyToPause || m_pauseQueued)
        return;
    m_pauseQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_pauseQueued = false;
        for (const QPointer<QWidget> &widget : std::as_const(m_beneath)) {
            if (covers(widget) && !isPaused(widget)) {
                m_paused.append(widget);
                widget->setUpdatesEnabled(false);
            }
        }
    });
}
