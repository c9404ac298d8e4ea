#pragma once

#include "workspace/CodeEditorModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class EditorSaveMenu;
class QLabel;
class QMessageBox;
class QStackedWidget;
class QToolButton;
class SheetChrome;
class SyntaxTextView;
class ThemeStore;
class WindowControls;

// The code editor of one text file in a sheet of its own (or embedded): the
// file in a SyntaxTextView, a save menu and a share button in a floating bar
// (and, in a sheet, in its toolbar), the "Save failed", discard, overwrite and
// "Save As" prompts. The state lives in CodeEditorModel.
class CodeEditorView : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void()>;
    using ShareAction = std::function<void(const QString &path, QWidget *anchor)>;

    CodeEditorView(ThemeStore &theme, const QString &path, bool embedded, Action onSave = {}, Action dismiss = {},
                   ShareAction share = {}, QWidget *parent = nullptr);

    CodeEditorModel &model() { return m_model; }
    SyntaxTextView *textView() const { return m_text; }
    QLabel *notice() const { return m_notice; }
    EditorSaveMenu *floatingMenu() const { return m_floatingMenu; }
    EditorSaveMenu *toolbarMenu() const { return m_toolbarMenu; }
    SheetChrome *chrome() const { return m_chrome; }
    // The floating bar with the save menu and the share button.
    QWidget *floatingBar() const { return m_bar; }
    // The sheet's strip with the window controls (none when embedded).
    QWidget *toolbar() const { return m_toolbar; }
    // The prompt shown now (discard, overwrite, save failed, save as), if any.
    QWidget *openPrompt() const { return m_prompt; }

    // The close action of the chrome and the window controls.
    void requestClose();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFloatingBar();
    QToolButton *makeShareButton(QWidget *parent);
    void syncState();
    QString noticeText() const;
    void applyTheme();
    void placeBar();
    void showSaveFailed();
    void askDiscard();
    void askOverwrite(const QString &fileName);
    void askSaveAs();
    void showPrompt(QWidget *prompt);

    ThemeStore &m_theme;
    bool m_embedded;
    Action m_onSave;
    Action m_dismiss;
    ShareAction m_share;
    CodeEditorModel m_model;
    QStackedWidget *m_content = nullptr;
    SyntaxTextView *m_text = nullptr;
    QLabel *m_notice = nullptr;
    SheetChrome *m_chrome = nullptr;
    QWidget *m_toolbar = nullptr;
    QToolButton *m_toolbarShare = nullptr;
    QWidget *m_bar = nullptr;
    QToolButton *m_barShare = nullptr;
    QToolButton *m_editButton = nullptr;
    EditorSaveMenu *m_floatingMenu = nullptr;
    EditorSaveMenu *m_toolbarMenu = nullptr;
    QPointer<QWidget> m_prompt;
};
