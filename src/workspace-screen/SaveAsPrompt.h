#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The "Save As" prompt of the editors: a name field filled with `name`, Save
// and Cancel. Save closes the prompt, then hands the typed name to `onSave`.
// The caller shows the dialog, which deletes itself once closed.
QDialog *makeSaveAsPrompt(QWidget *parent, const QString &name, std::function<void(const QString &)> onSave);
