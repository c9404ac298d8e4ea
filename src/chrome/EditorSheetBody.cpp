#include "chrome/EditorSheetBody.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

EditorSheetBody EditorSheetBody::around(QWidget *form)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 8, 16, 12);
    auto *cancel = new QPushButton(QCoreApplication::translate("EditorSheetBody", "Cancel"), content);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    toolbar->addWidget(cancel);
    toolbar->addStretch(1);
    auto *save = new QPushButton(QCoreApplication::translate("EditorSheetBody", "Save"), content);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setDefault(true);
    toolbar->addWidget(save);
    column->addLayout(toolbar);
    return {content, column, cancel, save};
}
