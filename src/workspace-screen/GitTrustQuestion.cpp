#include "workspace-screen/GitTrustQuestion.h"

#include <QPushButton>

GitTrustQuestion::GitTrustQuestion(const QString &folderKey, const QString &folderName, QWidget *parent)
    : QMessageBox(QMessageBox::Question, tr(TitleText), QString(), QMessageBox::NoButton, parent)
    , m_folderKey(folderKey)
{
    setObjectName(QStringLiteral("gitTrustQuestion"));
    // The folder's name is the project's, not ours: shown as text only, and
    // kept out of the informative text, which would read markup.
    setTextFormat(Qt::PlainText);
    setText(tr("Do you trust the Git settings of “%1”?").arg(folderName));
    setInformativeText(tr("If you trust it, git runs here as it does in a terminal: with the project's own hooks, "
                          "such as pre-commit, and the programs its Git settings name, such as filters and diff "
                          "tools.\n\nIf you don't, git still works, but none of those run, so a repository from "
                          "someone else cannot start programs on this computer. Trust only a project whose files "
                          "you know.\n\nYou can change this later in the source-control panel."));
    m_trust = addButton(tr(TrustText), QMessageBox::AcceptRole);
    m_trust->setObjectName(QStringLiteral("trustProjectButton"));
    m_dontTrust = addButton(tr(DontTrustText), QMessageBox::RejectRole);
    m_dontTrust->setObjectName(QStringLiteral("dontTrustButton"));
    // Return and Escape both take the answer that runs nothing.
    setDefaultButton(m_dontTrust);
    setEscapeButton(m_dontTrust);
    setWindowModality(Qt::WindowModal);
    connect(this, &QDialog::finished, this, [this] { emit answered(m_folderKey, clickedButton() == m_trust); });
}
