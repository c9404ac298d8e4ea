#include "source-editor/LargeTextDocument.h"

#include <Qsci/qsciscintillabase.h>

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <cstddef>
#include <utility>

// Scintilla's interface for filling a document on another thread, declared
// as its ILoader.h does (QScintilla does not install that header). Not in an
// unnamed namespace: there the compiler would know every class that derives
// from it, see none, and turn the calls into calls of the pure functions.
class ScintillaLoader
{
public:
    virtual int Release() = 0;
    // 0 when the bytes went in, else a status (out of memory).
    virtual int AddData(const char *data, std::ptrdiff_t length) = 0;
    virtual void *ConvertToDocument() = 0;

protected:
    ~ScintillaLoader() = default;
};

namespace {

// The loader until a view takes its document: released if none does.
class PendingDocument
{
public:
    explicit PendingDocument(ScintillaLoader *loader)
        : m_loader(loader)
    {
    }
    ~PendingDocument()
    {
        if (m_loader)
            m_loader->Release();
    }
    PendingDocument(const PendingDocument &) = delete;
    PendingDocument &operator=(const PendingDocument &) = delete;

    ScintillaLoader *loader() const { return m_loader; }
    // The document, with the one reference the loader held.
    void *take() { return std::exchange(m_loader, nullptr)->ConvertToDocument(); }

private:
    ScintillaLoader *m_loader;
};

LargeTextDocument::Loaded fill(const std::shared_ptr<PendingDocument> &pending, const QString &path, qint64 cap,
                               const std::atomic_bool &stop)
{
    LargeTextDocument::Loaded loaded;
    bool full = false;
    loaded.read = TextFile::readPieces(path, cap, [&](QByteArrayView piece) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        if (pending->loader()->AddData(piece.data(), piece.size()) != 0) {
            full = true;
            return false;
        }
        loaded.bytes += piece.size();
        return true;
    });
    if (full) {
        loaded.read.outcome = ProjectFileReader::Outcome::Unreadable;
        loaded.read.error
            = QCoreApplication::translate("LargeTextDocument", "There is not enough memory to show this file.");
    }
    if (loaded.read.outcome == ProjectFileReader::Outcome::Read && !stop.load())
        loaded.document = pending;
    return loaded;
}

} // namespace

QFuture<LargeTextDocument::Loaded> LargeTextDocument::load(QsciScintillaBase &view, const QString &path, qint64 cap,
                                                           std::shared_ptr<std::atomic_bool> stop)
{
    // Made empty here (the bytes would be zeroed on this thread), grown on the worker.
    auto *loader = reinterpret_cast<ScintillaLoader *>(view.SendScintilla(
        QsciScintillaBase::SCI_CREATELOADER, 0UL, long(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE)));
    if (!loader) {
        Loaded failed;
        failed.read.outcome = ProjectFileReader::Outcome::Unreadable;
        failed.read.error
            = QCoreApplication::translate("LargeTextDocument", "There is not enough memory to show this file.");
        return QtFuture::makeReadyFuture(failed);
    }
    auto pending = std::make_shared<PendingDocument>(loader);
    return QtConcurrent::run([pending, path, cap, stop] { return fill(pending, path, cap, *stop); });
}

bool LargeTextDocument::show(QsciScintillaBase &view, Loaded &loaded)
{
    if (!loaded.document)
        return false;
    auto pending = std::static_pointer_cast<PendingDocument>(std::exchange(loaded.document, nullptr));
    void *document = pending->take();
    // Shown annotations (QScintilla's default) make the swap visit every
    // line; none are used, and hidden they cost nothing.
    view.SendScintilla(QsciScintillaBase::SCI_ANNOTATIONSETVISIBLE, QsciScintillaBase::ANNOTATION_HIDDEN);
    // The view holds the document now; the loader's reference goes.
    view.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0UL, document);
    view.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL, document);
    // The code page, the lexer and read-only belong to the document.
    view.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
    view.SendScintilla(QsciScintillaBase::SCI_SETLEXER, QsciScintillaBase::SCLEX_NULL);
    view.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    view.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    view.SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 1UL);
    return true;
}
