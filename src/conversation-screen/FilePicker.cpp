#include "conversation-screen/FilePicker.h"

#include <QFileDialog>

QFileDialog *FilePicker::present(QWidget *parent, OnPick onPick)
{
    auto *panel = new QFileDialog(parent, QObject::tr("Attach files"));
    panel->setObjectName(QStringLiteral("filePicker"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, QObject::tr("Attach"));
    panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QFileDialog::accepted, panel,
                     [panel, onPick = std::move(onPick)] { onPick(panel->selectedUrls()); });
    panel->open();
    return panel;
}
