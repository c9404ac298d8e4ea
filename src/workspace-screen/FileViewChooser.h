#pragma once

#include "workspace/LaptopTextWriter.h"

#include <QString>

#include <functional>

class QWidget;
class ThemeStore;

// Builds the one view a project file opens in, chosen by its lower-cased
// extension (FileViewKind): the notebook editor, the markdown view, the image
// viewer or the code editor. The main window's file tabs ask for embedded
// views, the file browser's viewer sheet for views of their own.
struct FileViewChooser
{
    // Closes what shows the view (the sheet; for a tab, the tab).
    std::function<void()> dismiss;
    // Offers the file to other applications.
    std::function<void(const QString &path, QWidget *anchor)> share;
    // Runs after the code editor saved a file (the browser's refresh).
    std::function<void()> saved;
    // Where the code editor mirrors its saves; unset, it keeps them here.
    LaptopWriterSource laptopWriter;
    // The notebook editor, from the notebooks' screens; unset, a placeholder.
    std::function<QWidget *(const QString &path, std::function<void()> dismiss, QWidget *parent)> notebookView;

    QWidget *make(ThemeStore &theme, const QString &path, bool embedded, QWidget *parent = nullptr) const;

    // Our share dialog for the file, over the window of the control that asked.
    static void shareInSheet(ThemeStore &theme, const QString &path, QWidget *anchor);
};
