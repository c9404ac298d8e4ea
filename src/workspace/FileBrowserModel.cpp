#include "workspace/FileBrowserModel.h"

#include "config/SettingsTable.h"
#include "project/ProjectEnv.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "runtime/PythonBridge.h"
#include "workspace/FileOperations.h"
#include "workspace/FileTree.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

namespace {

QCoro::Task<> loadAndPublish(QPointer<FileBrowserModel> model, QString root, bool showHidden,
                             std::function<void(FileBrowserModel &, QList<FileNode>)> publish)
{
    // The future is a named local: temporaries inside a co_await expression
    // are not safe with this compiler.
    QFuture<QList<FileNode>> loading
        = QtConcurrent::run([root, showHidden] { return FileTree::loadFileTree(root, showHidden, 0); });
    co_await qCoro(loading).waitForFinished();
    if (model)
        publish(*model, loading.resultCount() > 0 ? loading.result() : QList<FileNode>());
}

QCoro::Task<> sendAgentRoot(QPointer<FileBrowserModel> model, PythonBridge *bridge, QString root)
{
    QCoro::Task<QString> call = runPythonAsync(*bridge, FileBrowserModel::agentRootSnippet(root));
    co_await std::move(call);
    if (!model)
        co_return;
    model->syncFinished();
    emit model->agentRootSynced(root);
    model->reloadTree();
}

} // namespace

FileBrowserModel::FileBrowserModel(ProjectStore &project, AppRouter &router, PythonBridge &bridge,
                                   OpenFileAction onOpenFile, QObject *parent)
    : QObject(parent)
    , m_project(project)
    , m_router(router)
    , m_bridge(bridge)
    , m_onOpenFile(std::move(onOpenFile))
{
    // A command written before the browser was made opened its panel: it is this browser's to run.
    m_commandPending = m_router.fileCommand().has_value();
    connect(&m_router, &AppRouter::fileCommandChanged, this, &FileBrowserModel::commandChanged);
    connect(&m_router, &AppRouter::newProjectTemplateChanged, this, [this] {
        if (m_router.newProjectTemplate())
            startNewProject();
    });
    connect(this, &FileBrowserModel::showHiddenChanged, this, &FileBrowserModel::refresh);
}

template<typename T>
void FileBrowserModel::assign(T &field, T value, void (FileBrowserModel::*changed)())
{
    if (field == value)
        return;
    field = std::move(value);
    emit(this->*changed)();
}

// MARK: Settings

bool FileBrowserModel::showHidden() const
{
    return SettingsTable::filesShowHidden.value();
}

void FileBrowserModel::setShowHidden(bool shown)
{
    if (shown == showHidden())
        return;
    SettingsTable::filesShowHidden.write(shown);
    emit showHiddenChanged();
}

bool FileBrowserModel::contextTipSeen() const
{
    return SettingsTable::filesContextTipSeen.value();
}

void FileBrowserModel::setContextTipSeen(bool seen)
{
    if (seen == contextTipSeen())
        return;
    SettingsTable::filesContextTipSeen.write(seen);
    emit contextTipSeenChanged();
}

bool FileBrowserModel::projectChosen() const
{
    return ProjectEnv::isProjectChosen();
}

void FileBrowserModel::setProjectChosen(bool chosen)
{
    if (chosen == projectChosen())
        return;
    ProjectEnv::setProjectChosen(chosen);
    emit projectChosenChanged();
}

QString FileBrowserModel::rootPath() const
{
    return currentProjectRootPath();
}

QString FileBrowserModel::relativePath(const QString &path)
{
    // Links are resolved in the folders above the item, not in the item
    // itself: a link is named as the link, not as what it points to.
    const QFileInfo item(path);
    const QString root = QFileInfo(currentProjectRootPath()).canonicalFilePath();
    const QString folder = QFileInfo(item.path()).canonicalFilePath();
    if (root.isEmpty() || folder.isEmpty())
        return item.fileName();
    if (folder == root)
        return item.fileName();
    if (folder.startsWith(root + QLatin1Char('/')))
        return folder.mid(root.size() + 1) + QLatin1Char('/') + item.fileName();
    return item.fileName();
}

// MARK: Refresh

void FileBrowserModel::refresh()
{
    syncAgentRoot();
    reloadTree();
}

quint64 FileBrowserModel::reloadTree()
{
    ++m_workInFlight;
    const quint64 load = ++m_loadsStarted;
    loadAndPublish(this, rootPath(), showHidden(), [load](FileBrowserModel &model, QList<FileNode> tree) {
        --model.m_workInFlight;
        // A load that ends after a newer one was shown would bring back an
        // older state of the folder (or of the hidden-files switch).
        if (load < model.m_loadShown)
            return;
        model.m_loadShown = load;
        model.m_tree = std::move(tree);
        model.m_treeLoaded = true;
        emit model.treeChanged();
    });
    return load;
}

void FileBrowserModel::syncAgentRoot()
{
    const QString root = rootPath();
    if (!projectChosen() || root == m_seededPath)
        return;
    // Recorded before anything is sent, so a second call for the same root
    // sends nothing.
    m_seededPath = root;
    ++m_workInFlight;
    sendAgentRoot(this, &m_bridge, root);
}

QString FileBrowserModel::agentRootSnippet(const QString &root)
{
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("root"), root}}).toJson(QJsonDocument::Compact);
    return QStringList{
        QStringLiteral("import base64, json"),
        QStringLiteral("try:"),
        QStringLiteral("    import agent"),
        QStringLiteral("    agent.Tools(json.loads(base64.b64decode(\"%1\"))[\"root\"])")
            .arg(QString::fromLatin1(json.toBase64())),
        QStringLiteral("except Exception:"),
        QStringLiteral("    pass"),
    }
        .join(QLatin1Char('\n'));
}

void FileBrowserModel::syncFinished()
{
    --m_workInFlight;
}

// MARK: Rows and viewing

void FileBrowserModel::selectRow(const QString &path)
{
    assign(m_selectedFile, std::optional<QString>(path), &FileBrowserModel::selectedFileChanged);
}

void FileBrowserModel::activateRow(const FileNode &node)
{
    selectRow(node.path);
    if (!node.isDirectory)
        openFile(node.path);
}

void FileBrowserModel::openFile(const QString &path)
{
    if (m_onOpenFile)
        m_onOpenFile(path);
    else
        assign(m_viewing, std::optional<QString>(path), &FileBrowserModel::viewingChanged);
}

void FileBrowserModel::closeViewer()
{
    assign(m_viewing, std::optional<QString>(), &FileBrowserModel::viewingChanged);
}

// MARK: Create

void FileBrowserModel::beginCreate(bool folder)
{
    const QString root = rootPath();
    setContextTipSeen(true);
    m_creatingFolder = folder;
    // A second begin while the dialog is open shows it again for the new kind.
    m_creatingIn.reset();
    m_creatingIn = root;
    emit creatingInChanged();
}

void FileBrowserModel::cancelCreate()
{
    assign(m_creatingIn, std::optional<QString>(), &FileBrowserModel::creatingInChanged);
}

void FileBrowserModel::createItem(const QString &typedName)
{
    if (!m_creatingIn)
        return;
    const QString folder = *m_creatingIn;
    const std::optional<QString> name = FileOperations::createName(typedName);
    cancelCreate();
    if (!name)
        return;
    const bool existed = FileOperations::itemExists(folder + QLatin1Char('/') + *name);
    const QString target = FileOperations::createItem(folder, *name, m_creatingFolder);
    refresh();
    if (!existed && !m_creatingFolder && FileOperations::itemExists(target))
        assign(m_viewing, std::optional<QString>(target), &FileBrowserModel::viewingChanged);
}

// MARK: Rename

void FileBrowserModel::beginRename(const QString &path)
{
    setContextTipSeen(true);
    m_newName = QFileInfo(path).fileName();
    assign(m_renaming, std::optional<QString>(path), &FileBrowserModel::renamingChanged);
}

void FileBrowserModel::cancelRename()
{
    assign(m_renaming, std::optional<QString>(), &FileBrowserModel::renamingChanged);
}

void FileBrowserModel::rename(const QString &typedName)
{
    if (!m_renaming)
        return;
    const QFileInfo item(*m_renaming);
    const std::optional<QString> name = FileOperations::renameName(typedName, item.fileName());
    if (!name) {
        cancelRename();
        return;
    }
    FileOperations::moveTo(item.filePath(), item.path() + QLatin1Char('/') + *name);
    refresh();
    cancelRename();
}

// MARK: Delete

void FileBrowserModel::beginDelete(const QString &path)
{
    assign(m_pendingDelete, std::optional<QString>(path), &FileBrowserModel::pendingDeleteChanged);
}

QString FileBrowserModel::deleteConfirmationTitle() const
{
    if (!m_pendingDelete)
        return {};
    return FileOperations::deleteConfirmationTitle(*m_pendingDelete, relativePath(*m_pendingDelete));
}

void FileBrowserModel::cancelDelete()
{
    assign(m_pendingDelete, std::optional<QString>(), &FileBrowserModel::pendingDeleteChanged);
}

void FileBrowserModel::confirmDelete()
{
    if (m_pendingDelete) {
        FileOperations::removeItem(*m_pendingDelete);
        refresh();
    }
    cancelDelete();
}

// MARK: Move

void FileBrowserModel::beginMove(const QString &path)
{
    assign(m_moving, std::optional<QString>(path), &FileBrowserModel::movingChanged);
}

void FileBrowserModel::cancelMove()
{
    assign(m_moving, std::optional<QString>(), &FileBrowserModel::movingChanged);
}

void FileBrowserModel::moveItem(const QString &item, const QString &destinationFolder)
{
    FileOperations::moveTo(item, destinationFolder + QLatin1Char('/') + QFileInfo(item).fileName());
    cancelMove();
    refresh();
}

// MARK: Import

void FileBrowserModel::beginImport()
{
    m_importing = false;
    m_importing = true;
    emit importingChanged();
}

void FileBrowserModel::importResult(const std::optional<QString> &error, const QStringList &files)
{
    assign(m_importing, false, &FileBrowserModel::importingChanged);
    if (error) {
        assign(m_importError, error, &FileBrowserModel::importErrorChanged);
        return;
    }
    const QStringList failures = FileOperations::importFiles(files, rootPath());
    refresh();
    if (!failures.isEmpty())
        assign(m_importError, std::optional<QString>(failures.join(QLatin1Char('\n'))),
               &FileBrowserModel::importErrorChanged);
}

void FileBrowserModel::clearImportError()
{
    assign(m_importError, std::optional<QString>(), &FileBrowserModel::importErrorChanged);
}

// MARK: Project changes

bool FileBrowserModel::blockedByAgentRun()
{
    if (!m_router.agentRunning())
        return false;
    m_switchBlocked = true;
    emit switchBlockedChanged();
    return true;
}

void FileBrowserModel::dismissSwitchBlocked()
{
    assign(m_switchBlocked, false, &FileBrowserModel::switchBlockedChanged);
}

void FileBrowserModel::requestNewProject()
{
    if (!blockedByAgentRun())
        startNewProject();
}

void FileBrowserModel::requestOpenProject()
{
    if (!blockedByAgentRun())
        chooseProjectFolder();
}

void FileBrowserModel::requestCloseProject()
{
    if (blockedByAgentRun())
        return;
    m_project.closeProject();
    setProjectChosen(false);
    refresh();
}

void FileBrowserModel::chooseProjectFolder()
{
    emit folderChooserRequested();
}

void FileBrowserModel::openProjectFolder(const QString &path)
{
    m_project.openFolder(QUrl::fromLocalFile(path));
    setProjectChosen(true);
    refresh();
}

void FileBrowserModel::startNewProject()
{
    m_startingProject = true;
    emit startingProjectChanged();
}

void FileBrowserModel::projectCreated(const QString &path)
{
    if (!path.isEmpty() && path != rootPath())
        m_project.openFolder(QUrl::fromLocalFile(path));
    setProjectChosen(true);
    refresh();
}

void FileBrowserModel::newProjectSheetClosed()
{
    assign(m_startingProject, false, &FileBrowserModel::startingProjectChanged);
    if (m_router.newProjectTemplate())
        m_router.setNewProjectTemplate(std::nullopt);
}

// MARK: On screen and the File menu

void FileBrowserModel::setOnScreen(bool onScreen)
{
    if (onScreen == m_onScreen)
        return;
    m_onScreen = onScreen;
    if (!onScreen)
        return;
    if (m_project.isExternal())
        setProjectChosen(true);
    refresh();
    handleFileCommand();
}

void FileBrowserModel::commandChanged()
{
    ++m_commandWrites;
    m_commandPending = m_router.fileCommand().has_value();
    if (m_onScreen)
        handleFileCommand();
}

void FileBrowserModel::handleFileCommand()
{
    const std::optional<AppRouter::FileCommand> command = m_router.fileCommand();
    if (!command || !m_commandPending)
        return;
    m_commandPending = false;
    // Cleared on the next turn so the same command can be sent again; a
    // command written meanwhile is left for its own handling.
    QTimer::singleShot(0, this, [this, writes = m_commandWrites] {
        if (writes == m_commandWrites)
            m_router.setFileCommand(std::nullopt);
    });
    runCommand(*command);
}

void FileBrowserModel::runCommand(AppRouter::FileCommand command)
{
    using FC = AppRouter::FileCommand;
    switch (command) {
    case FC::newProject:
        requestNewProject();
        break;
    case FC::openProject:
        requestOpenProject();
        break;
    case FC::newFolder:
    case FC::newFile:
        if (projectChosen())
            beginCreate(command == FC::newFolder);
        break;
    case FC::addFiles:
        if (projectChosen())
            beginImport();
        break;
    case FC::refresh:
        refresh();
        break;
    case FC::closeProject:
        requestCloseProject();
        break;
    case FC::toggleHidden:
        setShowHidden(!showHidden());
        break;
    }
}
