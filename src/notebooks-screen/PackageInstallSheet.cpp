/*
 * Binds one line edit to the model's install text: the field starts from the model, each edit goes
 * back to it, and the button hands over to submitInstall.
 */
#include "notebooks-screen/PackageInstallSheet.h"

#include "notebooks/NotebookEditorModel.h"

#include <QLineEdit>
#include <QPushButton>

PackageInstallSheet::PackageInstallSheet(NotebookEditorModel &model, ThemeStore &theme, QWidget *parent)
    : NotebookFormSheet(QStringLiteral("packageInstallSheet"), tr("Install packages"), QSize(520, 360), theme, parent)
    , m_model(model)
    , m_field(new QLineEdit)
    , m_install(new QPushButton(tr("Install")))
{
    m_field->setObjectName(QStringLiteral("packageField"));
    m_field->setPlaceholderText(tr("pandas requests"));
    // setText does not emit textEdited, so filling the field here does not write back to the model
    // or enable the button; the refresh at the end does that.
    m_field->setText(m_model.installText());
    addSection(tr("Packages"), m_field, footerText());
    m_install->setObjectName(QStringLiteral("installButton"));
    m_install->setAutoDefault(false);
    addRow(m_install);

    auto refresh = [this] { m_install->setEnabled(NotebookEditorModel::hasContent(m_field->text())); };
    connect(m_field, &QLineEdit::textEdited, this, [this, refresh](const QString &text) {
        m_model.setInstallText(text);
        refresh();
    });
    connect(m_install, &QPushButton::clicked, this, [this] {
        // Stored once more so that submitInstall works on exactly what the field shows.
        m_model.setInstallText(m_field->text());
        m_model.submitInstall();
    });
    refresh();
}

QString PackageInstallSheet::footerText() const
{
    return QString::fromUtf8(m_model.backend() == KernelBackend::remote ? RemoteFooter : DeviceFooter);
}
