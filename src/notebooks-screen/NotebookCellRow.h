#pragma once

#include <QFrame>
#include <QUuid>

class HeightCachingLabel;
class MarkdownCellEditor;
class MarkdownCellView;
class NotebookEditorModel;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SyntaxTextView;
class ThemeStore;
class WindowControls;

// One cell of the open notebook as a card: a header with the kind or the
// execution count, the zoom dot, run or stop and the cell menu; the body
// (code, markdown editor, rendered markdown, or a blank line to click); and
// the output text on a light panel. Everything it shows lives in the model.
class NotebookCellRow : public QFrame
{
    Q_OBJECT

public:
    enum class BodyMode { codeView, codeEdit, markdownEdit, markdownView, blank };

    NotebookCellRow(NotebookEditorModel &model, ThemeStore &theme, const QUuid &id, QWidget *parent = nullptr);

    QUuid id() const { return m_id; }
    BodyMode bodyMode() const { return m_mode; }

    QLabel *label() const { return m_label; }
    WindowControls *zoomDot() const { return m_zoom; }
    QToolButton *runButton() const { return m_run; }
    QToolButton *stopButton() const { return m_stop; }
    QProgressBar *spinner() const { return m_spinner; }
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *cellMenu() const { return m_menu; }
    QLabel *outputLabel() const;
    QWidget *body() const { return m_body; }
    // The code view or editor while the body shows code.
    SyntaxTextView *codeView() const;
    MarkdownCellEditor *markdownEditor() const;
    MarkdownCellView *markdownView() const;
    QPushButton *doneButton() const;

    // The menu's items for the cell as it is now (the menu is built on opening).
    void rebuildMenu();

private:
    BodyMode wantedMode() const;
    void refresh();
    void refreshHeader();
    void refreshBody();
    void refreshOutput();
    void restyleOutput();
    void restyle();
    void restyleBody();
    QWidget *makeBody(BodyMode mode);
    QPushButton *addDoneButton(QWidget *over);
    void startEditing();

    NotebookEditorModel &m_model;
    ThemeStore &m_theme;
    QUuid m_id;
    BodyMode m_mode = BodyMode::blank;
    bool m_hasBody = false;
    QVBoxLayout *m_layout;
    QWidget *m_header;
    QLabel *m_label;
    WindowControls *m_zoom;
    QProgressBar *m_spinner;
    QToolButton *m_stop;
    QToolButton *m_run;
    QToolButton *m_menuButton;
    QMenu *m_menu;
    QWidget *m_body = nullptr;
    HeightCachingLabel *m_output;
};
