#pragma once

#include "source-editor/LargeTextDocument.h"
#include "source-editor/SourceEditorState.h"
#include "source-editor/SourceLanguageCatalog.h"
#include "source-editor/TreeSitterHighlighter.h"
#include "workspace/TextFile.h"
#include "workspace/UnsavedEdits.h"

#include <QByteArrayView>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QShortcut;
class QStackedLayout;
class QsciScintilla;
class SourceEditorView;
class SourceFind;
class SourceFindBar;
class ThemeStore;

// The editor of a file tab: the whole file read as strict UTF-8 into a
// Scintilla editor coloured from tree-sitter trees of the file's language,
// with a floating save bar (a dot while dirty, "Save") and Ctrl+S while the
// editor has the focus. A save writes atomically and, when the file changed on
// disk since it was read or saved (the agent edits files too), asks first.
// The tabs ask it about unsaved edits before it goes (UnsavedEdits).
// A file too large to edit (a log) is shown read-only without colours, loaded
// on a worker, up to TextFile::MaxViewBytes; a larger one says it is too large.
// Ctrl+F opens the find panel (Enter or F3 the next match, Shift+Enter or
// Shift+F3 the previous one, Escape closes it and returns to the text).
class SourceFileEditor : public QWidget, public UnsavedEdits
{
    Q_OBJECT

public:
    // Answers whether to write over a file that changed on disk.
    using OverwriteQuestion = std::function<bool(const QString &fileName)>;

    SourceFileEditor(ThemeStore &theme, const QString &path, QWidget *parent = nullptr);
    ~SourceFileEditor() override;

    QString path() const { return m_path; }
    const SourceLanguage &language() const { return *m_language; }
    bool loaded() const { return m_loaded; }
    std::optional<QString> loadError() const { return m_loadError; }
    // Shown read-only because the file is too large to edit.
    bool readOnly() const { return m_readOnly; }
    bool dirty() const;
    bool darkAppearance() const { return m_dark; }
    // The colours are those of a full parse: neither the first parse (on a
    // worker, the text plain meanwhile) nor a re-parse after an edit is
    // still to come.
    bool highlightSettled() const;

    QsciScintilla *editor() const;
    QWidget *saveBar() const { return m_saveBar; }
    QWidget *dirtyDot() const { return m_dot; }
    QPushButton *saveButton() const { return m_saveButton; }
    QLabel *errorLabel() const { return m_errorLabel; }
    // Says, in place of "Save", why a large file cannot be edited.
    QLabel *readOnlyNote() const { return m_readOnlyNote; }
    SourceFindBar *findBar() const { return m_findBar; }
    const SourceEditorState &editorState() const { return m_editorState; }
    // The "Save failed" alert while it is shown.
    QMessageBox *saveFailedAlert() const { return m_saveFailed; }

    // Writes the text; false when nothing was written (failure or declined).
    bool save();
    void setOverwriteQuestion(OverwriteQuestion question) { m_askOverwrite = std::move(question); }

    bool hasUnsavedEdits() const override { return dirty(); }
    bool saveEdits() override { return !dirty() || save(); }

    QSize minimumSizeHint() const override { return {400, 300}; }

signals:
    void loadedChanged();
    void dirtyChanged(bool dirty);
    void highlightSettledChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void showRead(const TextFile::Read &read);
    void loadLarge();
    void showLarge(LargeTextDocument::Loaded loaded);
    void showLoadError(const QString &reason);
    void finishLoad();
    void makeFindShortcuts();
    void openFind();
    void closeFind();
    void findTyped(const QString &term);
    void findNext();
    void findPrevious();
    void searchFrom(long position, bool forward);
    void showFindState();
    void placeFindBar();
    void configureEditor();
    void configureDocument();
    void applyTheme();
    void textInserted(int position, int length);
    void textAboutToBeDeleted(int position, int length);
    // One edit, as byte offsets: what it replaced ended at oldEnd, what it wrote ends at newEnd.
    void editMade(uint32_t start, uint32_t oldEnd, uint32_t newEnd);
    void tellHighlighter(TreeSitterHighlighter::Edit edit, QByteArrayView inserted);
    void narrowSame(uint32_t start, uint32_t end);
    void styleNeeded(int position);
    void recolour(uint32_t start, uint32_t end);
    void colourAhead();
    void restyle(uint32_t start, uint32_t end);
    uint32_t shownEnd() const;
    void updateDirty();
    bool differsFromOriginal() const;
    void showDirty(bool dirty);
    void fitLineNumbers();
    void placeSaveBar();
    void showSaveFailed(const QString &message);
    DocumentBytes textAroundGap() const;

    ThemeStore &m_theme;
    QString m_path;
    const SourceLanguage *m_language;
    bool m_loaded = false;
    bool m_readOnly = false;
    std::optional<QString> m_loadError;
    // Set when the editor goes, so that a large read still running stops.
    std::shared_ptr<std::atomic_bool> m_stopLoading;
    SourceEditorState m_editorState;
    QByteArray m_original;
    // Bytes known to be as in m_original, counted from the start and from the
    // end of the text: an edit narrows them, so that telling whether the text
    // differs compares only what lies between.
    uint32_t m_sameHead = 0;
    uint32_t m_sameTail = 0;
    TextFileStamp m_stamp;
    bool m_dirty = false;
    bool m_dirtyShown = false;
    bool m_dark = true;
    std::unique_ptr<TreeSitterHighlighter> m_highlighter;
    // Colours what lies past Scintilla's mark of what is coloured, a slice
    // per turn of the event loop, until the end or the next edit.
    QTimer m_colourAhead;
    OverwriteQuestion m_askOverwrite;
    QStackedLayout *m_stack = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    SourceEditorView *m_editor = nullptr;
    QWidget *m_saveBar = nullptr;
    QWidget *m_dot = nullptr;
    QPushButton *m_saveButton = nullptr;
    QLabel *m_readOnlyNote = nullptr;
    QShortcut *m_saveShortcut = nullptr;
    SourceFindBar *m_findBar = nullptr;
    SourceFind *m_find = nullptr;
    QPointer<QMessageBox> m_saveFailed;
};
