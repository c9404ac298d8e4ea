#pragma once

#include "workspace/TextFile.h"

#include <QFuture>
#include <QString>

#include <atomic>
#include <memory>

class QsciScintillaBase;

// A file too large to edit, loaded into a Scintilla document on a worker: its
// bytes come piece by piece through the editors' bounded read (regular files
// only, links kept inside the project, strict UTF-8, no line too long to lay
// out, at most a cap) and go straight into Scintilla's own loader, which builds
// the line index on the worker as well. The window's thread only swaps the
// finished document in, so hundreds of megabytes open without holding it. The
// document keeps no colours (no style bytes) and is shown read-only.
class LargeTextDocument
{
public:
    struct Loaded
    {
        TextFile::Read read; // the outcome and, when it failed, why
        qint64 bytes = 0;
        // The filled document until a view takes it; let go unshown, it is freed.
        std::shared_ptr<void> document;

        bool ok() const { return document != nullptr; }
    };

    // Starts filling a new document of `view`'s making from the file; `stop`
    // set to true ends the read at the next piece.
    static QFuture<Loaded> load(QsciScintillaBase &view, const QString &path, qint64 cap,
                                std::shared_ptr<std::atomic_bool> stop);

    // Shows the document in `view` in place of the one it had, read-only,
    // as UTF-8 and without a lexer; false when nothing was loaded. QScintilla
    // keeps no hold on a document it did not make, so the view must not be
    // handed another QsciDocument afterwards.
    static bool show(QsciScintillaBase &view, Loaded &loaded);
};
