#include "workspace-screen/FileViewChooser.h"

#include "source-editor/SourceFileEditor.h"
#include "workspace-screen/CodeEditorView.h"
#include "workspace-screen/FileViewPlaceholder.h"
#include "workspace-screen/ImageFileView.h"
#include "workspace/FileViewKind.h"

QWidget *FileViewChooser::make(ThemeStore &theme, const QString &path, bool embedded, QWidget *parent) const
{
    switch (fileViewKind(path)) {
    case FileViewKind::notebook:
        return new FileViewPlaceholder(theme, QStringLiteral("NotebookView"), path, parent);
    case FileViewKind::markdown:
        return new FileViewPlaceholder(theme, QStringLiteral("MarkdownView"), path, parent);
    case FileViewKind::image:
        return new ImageFileView(theme, path, embedded, dismiss, share, parent);
    case FileViewKind::code:
        break;
    }
    // The tab's editor and the sheet's editor differ: the sheet's saves run
    // the browser's refresh.
    if (embedded)
        return new SourceFileEditor(theme, path, parent);
    return new CodeEditorView(theme, path, false, saved, dismiss, share, parent);
}
