/*
 * Puts one width-capped widget into a scroll area.
 */
#include "settings/ShowCentredColumn.h"

#include "chrome/SettingsForm.h"

#include <QScrollArea>

void showCentredColumn(QScrollArea *page, QWidget *column)
{
    column->setMaximumWidth(SettingsForm::MaxColumnWidth);
    page->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    page->setWidget(column);
    page->viewport()->setAutoFillBackground(false);
    // setWidget() switches the column's background fill on, so this must follow it.
    column->setAutoFillBackground(false);
}
