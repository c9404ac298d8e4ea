#include "workspace-screen/FileBrowserServices.h"

#include "chrome/FolderPicker.h"
#include "theme/ThemeStore.h"
#include "workspace-screen/FileViewChooser.h"

#include <QDialog>
#include <QFileDialog>

namespace {

// Without the template wizard (the program's own composition gives it), a
// new project is a folder the user picks or makes in the chooser.
QDialog *folderAsNewProject(QWidget *parent, std::optional<QString>, FileBrowserServices::CreatedAnswer answer)
{
    auto *picker = new FolderPicker([answer](const QUrl &url) { answer(url.toLocalFile()); }, parent);
    picker->setWindowTitle(QObject::tr("Choose or make a folder for the new project"));
    return picker;
}

} // namespace

FileBrowserServices FileBrowserServices::defaults(ThemeStore &theme)
{
    FileBrowserServices services;
    services.chooseFolder = [](QWidget *parent, FolderAnswer answer) {
        FolderPicker *picker = FolderPicker::present(parent, [answer](const QUrl &url) { answer(url.toLocalFile()); });
        picker->setWindowTitle(QObject::tr("Choose a project folder for the agent to work in"));
    };
    services.chooseFiles = [](QWidget *parent, FilesAnswer answer) {
        auto *dialog = new QFileDialog(parent);
        dialog->setObjectName(QStringLiteral("importFilesDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setWindowModality(Qt::WindowModal);
        // Cancelling answers with no files, so the importer always ends.
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
            answer(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        });
        dialog->open();
    };
    services.newProjectSheet = folderAsNewProject;
    // The sheet's own view for the file's type; it closes the sheet itself.
    services.fileViewer = [&theme](const QString &path, std::function<void()> dismiss, QWidget *parent) {
        FileViewChooser chooser;
        chooser.dismiss = std::move(dismiss);
        return chooser.make(theme, path, false, parent);
    };
    return services;
}
