/*
 * Hosts a notebook editor in a modal dialog and passes reject and close events to the view's
 * requestClose until the view's dismiss callback sets m_closing.
 */
#include "notebooks-screen/NotebookSheet.h"

#include "notebooks-screen/NotebookView.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QVBoxLayout>

NotebookSheet::NotebookSheet(const QString &path, PythonBridge &bridge, ThemeStore &theme, QWidget *parent,
                             NotebookEditorModel::Rewrite rewrite)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("notebookSheet"));
    setWindowTitle(QFileInfo(path).fileName());
    setWindowModality(Qt::WindowModal);
    m_view = NotebookView::forFile(
        path, bridge, theme,
        [this] {
            // Set before accept, so a reject or close event arriving from here on reaches QDialog
            // instead of asking the view again.
            m_closing = true;
            accept();
        },
        nullptr, std::move(rewrite));
    m_view->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(m_view->sizeHint());
}

void NotebookSheet::reject()
{
    if (m_closing)
        QDialog::reject();
    else
        m_view->requestClose();
}

void NotebookSheet::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    m_view->requestClose();
}
