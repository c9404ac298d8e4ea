#include "workspace-screen/FileViewChooser.h"

#include "chrome/ShareSheet.h"
#include "project/ProjectRoot.h"
#include "render/MarkdownView.h"
#include "source-editor/SourceFileEditor.h"
#include "workspace-screen/CodeEditorView.h"
#include "workspace-screen/FileViewPlaceholder.h"
#include "workspace-screen/ImageFileView.h"
#include "workspace/CodeEditorModel.h"
#include "workspace/FileViewKind.h"

void FileViewChooser::shareInSheet(ThemeStore &theme, const QString &path, QWidget *anchor)
{
    auto *sheet = ShareSheet::forFile(path, currentProjectRootPath(), theme, anchor ? anchor->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

QWidget *FileViewChooser::make(ThemeStore &theme, const QString &path, bool embedded, QWidget *parent) const
{
    const auto shareAction
        = share ? share : [&theme](const QString &path, QWidget *anchor) { shareInSheet(theme, path, anchor); };
    switch (fileViewKind(path)) {
    case FileViewKind::notebook:
        if (notebookView)
            return notebookView(path, dismiss, parent);
        return new FileViewPlaceholder(theme, QStringLiteral("NotebookView"), path, parent);
    case FileViewKind::markdown: {
        auto *view = new MarkdownView(QUrl::fromLocalFile(path), embedded, theme, parent);
        if (dismiss)
            QObject::connect(view, &MarkdownView::dismissed, view, dismiss);
        // Its edit sheet saves like the code editor: the browser refreshes and
        // the laptop's copy follows.
        QObject::connect(view, &MarkdownView::sourceSaved, view,
                         [saved = saved, source = laptopWriter, path](const QString &text) {
                             if (saved)
                                 saved();
                             CodeEditorModel::mirrorToLaptop(source, path, text);
                         });
        return view;
    }
    case FileViewKind::image:
        return new ImageFileView(theme, path, embedded, dismiss, shareAction, parent);
    case FileViewKind::code:
        break;
    }
    // The tab's editor and the sheet's editor differ: the sheet's saves run
    // the browser's refresh.
    if (embedded)
        return new SourceFileEditor(theme, path, parent);
    auto *editor = new CodeEditorView(theme, path, false, saved, dismiss, shareAction, parent);
    editor->model().setLaptopWriterSource(laptopWriter);
    return editor;
}
