#include "conversation-screen/SelectableOnDemand.h"

#include <QEvent>
#include <QLabel>

SelectableOnDemand::SelectableOnDemand(QObject *parent)
    : QObject(parent)
{
}

void SelectableOnDemand::watch(QLabel *label)
{
    label->installEventFilter(this);
}

bool SelectableOnDemand::isSelectable(const QLabel *label)
{
    return label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}

bool SelectableOnDemand::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        if (auto *label = qobject_cast<QLabel *>(watched)) {
            label->removeEventFilter(this);
            // The label goes on to handle this event itself, selectable now.
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // A click that came first gives the focus as it would have.
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
                label->setFocus(Qt::MouseFocusReason);
        }
        break;
    default:
        break;
    }
    return false;
}
