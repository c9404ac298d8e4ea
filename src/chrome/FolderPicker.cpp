#include "chrome/FolderPicker.h"

FolderPicker::FolderPicker(PickAction onPick, QWidget *parent)
    : QFileDialog(parent)
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("folderPicker"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    setLabelText(QFileDialog::Accept, QString::fromLatin1(ChooseButtonText));
}

FolderPicker *FolderPicker::present(QWidget *parent, PickAction onPick)
{
    auto *picker = new FolderPicker(std::move(onPick), parent);
    picker->open();
    return picker;
}

void FolderPicker::done(int result)
{
    const QUrl url = result == QDialog::Accepted ? selectedUrls().value(0) : QUrl();
    QFileDialog::done(result); // hides the dialog and, closing, deletes it later
    if (url.isValid() && m_onPick)
        m_onPick(url);
}
