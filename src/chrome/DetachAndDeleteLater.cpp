#include "chrome/DetachAndDeleteLater.h"

#include <QWidget>

void detachAndDeleteLater(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}
