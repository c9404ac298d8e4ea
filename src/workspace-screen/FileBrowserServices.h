#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QDialog;
class QWidget;
class ThemeStore;

// What the file browser panel asks of the rest of the program, each one
// replaceable in tests. The folder choosers answer through their callback,
// or not at all when the user cancels.
struct FileBrowserServices
{
    using FolderAnswer = std::function<void(const QString &folder)>;
    using FilesAnswer = std::function<void(const QStringList &files)>;
    using CreatedAnswer = std::function<void(const QString &folder)>;

    // Opens a project file elsewhere (a file tab); when empty the panel shows
    // the file in its own viewer sheet.
    std::function<void(const QString &path)> openFile;
    // One folder, window-modal.
    std::function<void(QWidget *parent, FolderAnswer answer)> chooseFolder;
    // Any number of files to copy into the project; none when cancelled.
    std::function<void(QWidget *parent, FilesAnswer answer)> chooseFiles;
    // The new-project sheet for an optional preselected template: calls its
    // answer with the new project's folder; it deletes itself when closed.
    std::function<QDialog *(QWidget *parent, std::optional<QString> templateId, CreatedAnswer answer)> newProjectSheet;
    // The content of the viewer sheet for a file; `dismiss` closes the sheet,
    // for the view's own close control.
    std::function<QWidget *(const QString &path, std::function<void()> dismiss, QWidget *parent)> fileViewer;
    // "Open in Design": whether a file is a UI spec, and opening one in the
    // design document (false when it failed to load). The item is left out
    // of the row menu while either is missing.
    std::function<bool(const QString &path)> isUISpec;
    std::function<bool(const QString &path)> openInDesign;
    // "Share": the sharing picker for an item; the item is left out while missing.
    std::function<void(const QString &path, QWidget *parent)> share;

    // The choosers, the viewer and the new-project sheet of this program;
    // no design document and no sharing.
    static FileBrowserServices defaults(ThemeStore &theme);
};
