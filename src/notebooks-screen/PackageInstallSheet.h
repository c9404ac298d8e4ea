#pragma once

#include "notebooks-screen/NotebookFormSheet.h"

class NotebookEditorModel;
class QLineEdit;

// "Install packages": one field of names separated by spaces, a footer
// saying where they go, and "Install", which closes the sheet and installs
// them on the notebook's current kernel. Return in the field does nothing.
class PackageInstallSheet : public NotebookFormSheet
{
    Q_OBJECT

public:
    static constexpr auto RemoteFooter
        = "Installs on the remote host with its own pip. Restart the kernel afterwards to import it.";
    static constexpr auto DeviceFooter = "Installs into this project's environment on this computer. Ready-built "
                                         "packages only — anything that must be compiled needs the remote host.";

    PackageInstallSheet(NotebookEditorModel &model, ThemeStore &theme, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *installButton() const { return m_install; }
    QString footerText() const;

private:
    NotebookEditorModel &m_model;
    QLineEdit *m_field;
    QPushButton *m_install;
};
