#pragma once

#include "workspace-screen/FileBrowserServices.h"
#include "workspace/FileNode.h"

#include <QPointer>
#include <QWidget>

class AppRouter;
class FileBrowserModel;
class FileTreeItemModel;
class NoticeBanner;
class ProjectHeader;
class PythonBridge;
class ProjectStore;
class QDialog;
class QLabel;
class QMenu;
class QModelIndex;
class QStackedWidget;
class QToolButton;
class QTreeView;
class ThemeStore;

// The files side panel: the project header with its menu, the tip and the
// two notices, and the project tree, or the no-project and empty states.
// It lays out and presents; every decision is the model's. It answers the
// File menu through `router`, which outlives it, while it lives.
class FileBrowserView : public QWidget
{
    Q_OBJECT

public:
    static constexpr auto TipText = "Right-click a file or folder for rename, move, share and delete.";

    // The model runs the agent-root sync on `bridge`, which outlives the panel.
    FileBrowserView(ThemeStore &theme, AppRouter &router, PythonBridge &bridge, ProjectStore &project,
                    FileBrowserServices services, QWidget *parent = nullptr);
    ~FileBrowserView() override;

    FileBrowserModel &model() { return *m_model; }
    QTreeView *treeView() const { return m_tree; }
    QMenu *panelMenu() const { return m_panelMenu; }
    QMenu *headerMenu() const { return m_headerMenu; }
    // The row's menu, built for the item as it is now; the caller shows it.
    QMenu *rowContextMenu(const FileNode &node);
    void copyFilePath(const QString &path);
    void openInDesign(const QString &path);
    // Selects the file's row, opening the folders above it and scrolling it
    // into view; a file not in the tree yet is looked for again in each tree
    // published until the user picks a row. A file outside the tree changes
    // nothing.
    void revealFile(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildTitleBar();
    QWidget *buildTip();
    QWidget *buildNoProjectState();
    QWidget *buildNoFilesState();
    void buildTree();
    void fillMenu(QMenu *menu, const QString &newProjectLabel);
    void connectPresentations();
    void applyTheme();
    void showState();
    void showTree();
    // A double click or Return: a folder opens or closes, a file opens.
    void activateRow(const QModelIndex &index);
    void revealPending();

    void presentCreate();
    void presentRename();
    void presentDelete();
    void presentMove();
    void presentImport();
    void presentImportError();
    void presentSwitchBlocked();
    void presentViewer();
    void presentNewProject();
    void presentFolderChooser();

    FileBrowserServices m_services;
    ThemeStore &m_theme;
    AppRouter &m_router;
    ProjectStore &m_project;
    FileBrowserModel *m_model;
    FileTreeItemModel *m_items;
    QMenu *m_panelMenu;
    QMenu *m_headerMenu;
    QLabel *m_titleLabel = nullptr;
    ProjectHeader *m_header;
    QWidget *m_tip;
    NoticeBanner *m_lostAccess;
    NoticeBanner *m_internalNotice;
    QStackedWidget *m_stack;
    QTreeView *m_tree;
    QList<QLabel *> m_secondaryLabels;
    QPointer<QDialog> m_viewer;
    QPointer<QDialog> m_newProject;
    QString m_revealing; // a file to select once the tree holds it
};
