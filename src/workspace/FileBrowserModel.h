#pragma once

#include "project/AppRouter.h"
#include "workspace/FileNode.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PythonBridge;
class ProjectStore;

// The file browser panel without its widgets: the stored settings, the
// published tree, which dialog is open with what it holds, and every
// operation of the panel. Items are local paths. The tree loads on a worker
// and the agent-root sync calls the runtime on one; both hand their result
// back to the window's thread, and a result that arrives after the model is
// gone is dropped. Used on the window's thread only.
class FileBrowserModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY showHiddenChanged)
    Q_PROPERTY(bool contextTipSeen READ contextTipSeen WRITE setContextTipSeen NOTIFY contextTipSeenChanged)
    Q_PROPERTY(bool projectChosen READ projectChosen WRITE setProjectChosen NOTIFY projectChosenChanged)

public:
    using OpenFileAction = std::function<void(const QString &path)>;

    // Without an open action the panel shows files in its own viewer sheet.
    FileBrowserModel(ProjectStore &project, AppRouter &router, PythonBridge &bridge, OpenFileAction onOpenFile = {},
                     QObject *parent = nullptr);

    // Stored settings (standard defaults), written at once.
    bool showHidden() const;
    void setShowHidden(bool shown);
    bool contextTipSeen() const;
    void setContextTipSeen(bool seen);
    bool projectChosen() const;
    void setProjectChosen(bool chosen);

    const QList<FileNode> &tree() const { return m_tree; }
    bool treeLoaded() const { return m_treeLoaded; }
    const std::optional<QString> &selectedFile() const { return m_selectedFile; }
    const std::optional<QString> &viewing() const { return m_viewing; }
    bool startingProject() const { return m_startingProject; }
    bool switchBlocked() const { return m_switchBlocked; }
    const QString &seededPath() const { return m_seededPath; }
    QString rootPath() const;
    // The path shown in dialogs: below the project root, or the last name.
    // Links in the folders above are resolved; the item itself is not.
    static QString relativePath(const QString &path);

    // The refresh that ends every change: the agent-root sync, then a reload.
    void refresh();
    // Loads the tree on a worker and publishes it here. Loads may overlap;
    // one that ends after a newer load was published is dropped. Gives the
    // load's number: loads are numbered in the order they start.
    quint64 reloadTree();
    // The number of the load whose tree is shown, 0 before any; a load is
    // over (shown or overtaken) once this reaches its number.
    quint64 loadShown() const { return m_loadShown; }
    // Points the runtime's tools at the project root, once per new root and
    // only while a project is chosen; reloads the tree afterwards.
    void syncAgentRoot();
    // Whether a tree load or an agent-root sync started here has not come
    // back yet.
    bool isBusy() const { return m_workInFlight > 0; }
    // The snippet that hands `root` to the runtime.
    static QString agentRootSnippet(const QString &root);
    // The sync's runtime call came back (called by the sync itself).
    void syncFinished();

    void selectRow(const QString &path);
    // A double click: selects; a file is also opened.
    void activateRow(const FileNode &node);
    void openFile(const QString &path);
    void closeViewer();
    void dismissContextTip() { setContextTipSeen(true); }

    // The create dialog.
    const std::optional<QString> &creatingIn() const { return m_creatingIn; }
    bool creatingFolder() const { return m_creatingFolder; }
    void beginCreate(bool folder);
    void cancelCreate();
    void createItem(const QString &typedName);

    // The rename dialog.
    const std::optional<QString> &renaming() const { return m_renaming; }
    QString newName() const { return m_newName; }
    void beginRename(const QString &path);
    void cancelRename();
    void rename(const QString &typedName);

    // The delete confirmation.
    const std::optional<QString> &pendingDelete() const { return m_pendingDelete; }
    QString deleteConfirmationTitle() const;
    void beginDelete(const QString &path);
    void cancelDelete();
    void confirmDelete();

    // The move sheet.
    const std::optional<QString> &moving() const { return m_moving; }
    void beginMove(const QString &path);
    void cancelMove();
    void moveItem(const QString &item, const QString &destinationFolder);

    // The file importer and its error alert.
    bool importing() const { return m_importing; }
    const std::optional<QString> &importError() const { return m_importError; }
    void beginImport();
    // The importer's answer: an error text, or the chosen files (possibly none).
    void importResult(const std::optional<QString> &error, const QStringList &files);
    void clearImportError();

    // Project changes. The three requests refuse while an agent run is in
    // progress and only raise the agent-running alert.
    void requestNewProject();
    void requestOpenProject();
    void requestCloseProject();
    void dismissSwitchBlocked();
    // Asks the view for a folder (folderChooserRequested); not guarded.
    void chooseProjectFolder();
    // The chooser's answer.
    void openProjectFolder(const QString &path);
    // The new-project sheet: shown directly (not guarded), created, closed.
    void startNewProject();
    void projectCreated(const QString &path);
    void newProjectSheetClosed();

    // The panel came on screen or went away. Coming on screen adopts an
    // external project, refreshes and runs a File-menu command sent while
    // the panel was not shown.
    void setOnScreen(bool onScreen);
    // Runs the router's File-menu command once.
    void handleFileCommand();

signals:
    void showHiddenChanged();
    void contextTipSeenChanged();
    void projectChosenChanged();
    void treeChanged();
    void selectedFileChanged();
    void viewingChanged();
    void startingProjectChanged();
    void switchBlockedChanged();
    void creatingInChanged();
    void renamingChanged();
    void pendingDeleteChanged();
    void movingChanged();
    void importingChanged();
    void importErrorChanged();
    void folderChooserRequested();
    // The agent-root sync handed a root to the runtime and heard back.
    void agentRootSynced(const QString &root);

private:
    template<typename T>
    void assign(T &field, T value, void (FileBrowserModel::*changed)());
    bool blockedByAgentRun();
    void commandChanged();
    void runCommand(AppRouter::FileCommand command);

    ProjectStore &m_project;
    AppRouter &m_router;
    PythonBridge &m_bridge;
    OpenFileAction m_onOpenFile;

    QList<FileNode> m_tree;
    bool m_treeLoaded = false;
    std::optional<QString> m_selectedFile;
    std::optional<QString> m_viewing;
    bool m_startingProject = false;
    bool m_switchBlocked = false;
    QString m_seededPath;
    std::optional<QString> m_creatingIn;
    bool m_creatingFolder = true;
    std::optional<QString> m_renaming;
    QString m_newName;
    std::optional<QString> m_pendingDelete;
    std::optional<QString> m_moving;
    bool m_importing = false;
    std::optional<QString> m_importError;

    int m_workInFlight = 0;
    quint64 m_loadsStarted = 0;
    quint64 m_loadShown = 0;
    bool m_onScreen = false;
    // A File-menu command waits here until the panel is on screen; each
    // router write counts, so a command is run once and cleared only when
    // nothing newer arrived.
    bool m_commandPending = false;
    quint64 m_commandWrites = 0;
};
