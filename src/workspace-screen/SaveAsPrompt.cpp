#include "workspace-screen/SaveAsPrompt.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QDialog *makeSaveAsPrompt(QWidget *parent, const QString &name, std::function<void(const QString &)> onSave)
{
    const auto text = [](const char *source) { return QCoreApplication::translate("SaveAsPrompt", source); };
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("saveAsPrompt"));
    dialog->setWindowTitle(text("Save As"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(text("Saves a copy in the same folder and keeps editing that copy."), dialog));
    auto *field = new QLineEdit(name, dialog);
    field->setObjectName(QStringLiteral("saveAsName"));
    field->setPlaceholderText(text("Filename"));
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(text("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(text("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, field, onSave = std::move(onSave)] {
        const QString typed = field->text();
        dialog->accept();
        onSave(typed);
    });
    return dialog;
}
