#pragma once

#include "notebooks-screen/AIChangeSheet.h"
#include "notebooks-screen/CellFullScreen.h"
#include "notebooks-screen/PackageInstallSheet.h"
#include "notebooks/NotebookEditorModel.h"
#include "workspace/UnsavedEdits.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class NotebookCellList;
class NotebookEditorModel;
class PythonBridge;
class QAction;
class QDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class RunOnPicker;
class SheetChrome;
class ThemeStore;

// The editor of one notebook file: the themed frame with the file's name,
// the toolbar (close dot, packages, the notebook menu, the run-all
// progress), the "Run on" strip, the cells (or the panel saying the file
// cannot be opened) and the message line at the bottom. It lays out and
// binds; the state and operations are the model's.
//
// Closing saves a changed notebook first and stays open when that fails.
class NotebookView : public QWidget, public UnsavedEdits
{
    Q_OBJECT

public:
    using Dismiss = std::function<void()>;

    static constexpr int MinimumWidth = 620;
    static constexpr int MinimumHeight = 520;

    // Takes the model; `dismiss` removes the editor from its host.
    NotebookView(std::unique_ptr<NotebookEditorModel> model, ThemeStore &theme, Dismiss dismiss,
                 QWidget *parent = nullptr);
    ~NotebookView() override;

    // The editor of the file at `path` on the app's kernels (the runtime
    // `bridge`; the laptop for remote), rewriting cells with `rewrite`.
    static NotebookView *forFile(const QString &path, PythonBridge &bridge, ThemeStore &theme, Dismiss dismiss,
                                 QWidget *parent = nullptr, NotebookEditorModel::Rewrite rewrite = {});

    NotebookEditorModel &model() const { return *m_model; }
    NotebookCellList *cellList() const { return m_cells; }
    SheetChrome *chrome() const { return m_chrome; }
    QLabel *bannerLine() const { return m_banner; }
    QWidget *loadErrorPanel() const { return m_errorPanel; }
    RunOnPicker *runOnPicker() const { return m_picker; }
    QMenu *notebookMenu() const { return m_menu; }
    QToolButton *packagesButton() const { return m_packages; }
    QProgressBar *runAllProgress() const { return m_progress; }
    // Shown while a package install waits for its reply.
    QProgressBar *installProgress() const { return m_installProgress; }
    // The sheets while they are open.
    PackageInstallSheet *installSheet() const { return m_installSheet; }
    AIChangeSheet *aiSheet() const { return m_aiSheet; }
    CellFullScreen *fullScreen() const { return m_fullScreen; }
    QAction *saveAction() const { return m_save; }
    QAction *saveAsAction() const { return m_saveAs; }
    QAction *autoSaveAction() const { return m_autoSave; }
    // The Save As dialog while it is open.
    QDialog *saveAsDialog() const { return m_saveAsDialog; }

    // The close dot and the frame's close: saves when changed, then dismisses.
    void requestClose();

    bool hasUnsavedEdits() const override;
    bool saveEdits() override;

    QSize sizeHint() const override { return {860, 720}; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeToolbar();
    QWidget *makeLoadErrorPanel();
    void buildMenu();
    void showLoadState();
    void showBanner();
    void refreshActions();
    void openSaveAs();
    void showAIError();
    // Opens and closes the sheets as the model's sheet state says.
    void syncSheets();
    void restyle();

    std::unique_ptr<NotebookEditorModel> m_model;
    ThemeStore &m_theme;
    Dismiss m_dismiss;
    SheetChrome *m_chrome = nullptr;
    QWidget *m_body = nullptr;
    RunOnPicker *m_picker = nullptr;
    QStackedWidget *m_main = nullptr;
    NotebookCellList *m_cells = nullptr;
    QWidget *m_errorPanel = nullptr;
    QLabel *m_errorText = nullptr;
    QLabel *m_banner = nullptr;
    QToolButton *m_packages = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QProgressBar *m_progress = nullptr;
    QProgressBar *m_installProgress = nullptr;
    QPointer<PackageInstallSheet> m_installSheet;
    QPointer<AIChangeSheet> m_aiSheet;
    QPointer<CellFullScreen> m_fullScreen;
    QAction *m_runAll = nullptr;
    QAction *m_restart = nullptr;
    QAction *m_clearAll = nullptr;
    QAction *m_save = nullptr;
    QAction *m_autoSave = nullptr;
    QAction *m_saveAs = nullptr;
    QPointer<QDialog> m_saveAsDialog;
    // The sheet the editor sits in, whose own ways of closing go through requestClose.
    QPointer<QDialog> m_host;
    bool m_dismissing = false;
};
