#pragma once

#include <QDialog>
#include <QUuid>

class MarkdownCellEditor;
class MarkdownToolbar;
class NotebookEditorModel;
class QFrame;
class QLabel;
class QProgressBar;
class QScrollArea;
class QToolButton;
class SheetChrome;
class SyntaxTextView;
class ThemeStore;
class WindowControls;

// One cell in a large sheet: a code cell in the highlighting editor with its
// play control, output and a line saying where it runs; a markdown or raw
// cell in the markdown editor under its toolbar. Edits go straight into the
// notebook (marking it changed); closing is the notebook view's business.
class CellFullScreen : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MinimumWidth = 620;
    static constexpr int MinimumHeight = 520;
    static constexpr int OutputMaxHeight = 260;

    CellFullScreen(NotebookEditorModel &model, ThemeStore &theme, const QUuid &id, QWidget *parent = nullptr);

    QUuid id() const { return m_id; }
    SheetChrome *chrome() const { return m_chrome; }
    WindowControls *closeDot() const { return m_close; }
    SyntaxTextView *codeEditor() const { return m_code; }
    MarkdownCellEditor *markdownEditor() const { return m_markdown; }
    MarkdownToolbar *markdownToolbar() const { return m_toolbar; }
    QToolButton *runButton() const { return m_run; }
    QProgressBar *spinner() const { return m_spinner; }
    QScrollArea *outputArea() const { return m_outputArea; }
    QLabel *outputLabel() const { return m_output; }
    QLabel *footer() const { return m_footer; }

    // "this computer" or "the remote host".
    static QString backendName(bool remote);

private:
    bool isCode() const;
    void refresh();
    void restyle();

    NotebookEditorModel &m_model;
    ThemeStore &m_theme;
    QUuid m_id;
    SheetChrome *m_chrome = nullptr;
    WindowControls *m_close = nullptr;
    SyntaxTextView *m_code = nullptr;
    MarkdownCellEditor *m_markdown = nullptr;
    MarkdownToolbar *m_toolbar = nullptr;
    QToolButton *m_run = nullptr;
    QProgressBar *m_spinner = nullptr;
    QFrame *m_divider = nullptr;
    QScrollArea *m_outputArea = nullptr;
    QLabel *m_output = nullptr;
    QLabel *m_footer = nullptr;
    QWidget *m_body = nullptr;
};
