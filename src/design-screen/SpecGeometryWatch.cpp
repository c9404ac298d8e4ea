/*
 * Keeps one event filter per watched widget and passes the widget's moves, resizes, shows and
 * hides to the renderers registered for it. The watches are found through a static table keyed by
 * widget. A watch is a child of its widget, so it ends with it and takes its table entry along.
 */
#include "design-screen/SpecGeometryWatch.h"

#include "design-screen/SpecRenderer.h"

#include <QEvent>
#include <QList>
#include <QWidget>

QHash<const QWidget *, SpecGeometryWatch *> &SpecGeometryWatch::watches()
{
    static QHash<const QWidget *, SpecGeometryWatch *> all;
    return all;
}

SpecGeometryWatch::SpecGeometryWatch(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    watches().insert(widget, this);
    widget->installEventFilter(this);
}

SpecGeometryWatch::~SpecGeometryWatch()
{
    watches().remove(m_widget);
}

void SpecGeometryWatch::follow(QWidget *widget, SpecRenderer *renderer)
{
    SpecGeometryWatch *watch = watches().value(widget);
    if (!watch)
        watch = new SpecGeometryWatch(widget);
    watch->m_followers.insert(renderer);
}

void SpecGeometryWatch::unfollow(QWidget *widget, SpecRenderer *renderer)
{
    // A watch whose last follower leaves stays installed for the next one.
    if (SpecGeometryWatch *watch = watches().value(widget))
        watch->m_followers.remove(renderer);
}

bool SpecGeometryWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // A copy: following may make or end watches of other widgets.
        for (SpecRenderer *renderer : QList<SpecRenderer *>(m_followers.begin(), m_followers.end())) {
            // A renderer called earlier in the loop may have removed this one, so the copied
            // pointer is used only while still registered.
            if (m_followers.contains(renderer))
                renderer->followSlot();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
