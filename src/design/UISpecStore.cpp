/*
 * Holds the document being designed, either a spec tree or a diagram's text, and takes it through
 * opening, editing, undo and saving. A spec is read and checked first; showDocument then replaces
 * the published values and recordFile remembers the file. Edits change the node tree in place and
 * then call noteEdit, which keeps JSON snapshots for undo. A restored snapshot becomes a new tree
 * with new ids. Replacing or editing the tree also drops a background load still under way, so
 * that its late result cannot overwrite newer work.
 */
#include "design/UISpecStore.h"

#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "design/EditBurstTimer.h"
#include "design/SpecNode.h"
#include "design/UISpecFiles.h"
#include "design/UISpecFormat.h"
#include "project/ProjectFileReader.h"
#include "project/ProjectRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

const QString DesignDefaultTitle = QString::fromLatin1(UISpecFormat::DefaultTitle);

std::optional<QDateTime> modificationDate(const QUrl &url)
{
    // Qt gives an invalid date for a missing file; callers get none instead and need no validity
    // test of their own.
    const QDateTime date = QFileInfo(url.toLocalFile()).lastModified();
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool fileExists(const QUrl &url)
{
    // Other URLs are ruled out first, since toLocalFile gives an empty path for them.
    return url.isLocalFile() && QFileInfo::exists(url.toLocalFile());
}

// design/<name>.json with every "/" of the name made a "-".
QString designFileName(QString name)
{
    // Keeps the name a single path component, so saving needs no subfolder: "Login/Step" becomes
    // "Login-Step.json".
    return name.replace(u'/', u'-') + QString::fromLatin1(UISpecFiles::JsonSuffix);
}

QString withoutJsonSuffix(const QString &name)
{
    // Applied before designFileName adds the suffix, so "Home.json" does not become
    // "Home.json.json".
    const QString suffix = QString::fromLatin1(UISpecFiles::JsonSuffix);
    return name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
}

} // namespace

// Lower case throughout, because addNode lowers a node's type before it looks here. A selected
// node of one of these kinds receives the new node as its last child.
const QStringList UISpecStore::insertionContainerKinds = {
    u"vstack"_qs, u"hstack"_qs, u"zstack"_qs, u"scroll"_qs, u"list"_qs, u"card"_qs,
    u"group"_qs,  u"box"_qs,    u"v"_qs,      u"h"_qs,      u"z"_qs,
};

UISpecStore::UISpecStore(QObject *parent)
    : QObject(parent)
    , m_title(DesignDefaultTitle)
    , m_burstTimer(new EditBurstTimer(this))
{
    // When the timer runs out, the current tree becomes the next checkpoint. Without this, later
    // bursts would push the same old snapshot onto the undo stack again.
    connect(m_burstTimer, &EditBurstTimer::expired, this, &UISpecStore::endEditBurst);
}

UISpecStore::~UISpecStore() = default;

// --- published values ---

void UISpecStore::setMode(DesignMode mode)
{
    if (assignIfChanged(m_mode, mode))
        emit modeChanged();
}

void UISpecStore::setSelectedID(std::optional<QUuid> id)
{
    if (assignIfChanged(m_selectedID, id))
        emit selectedIDChanged();
}

void UISpecStore::setEditing(bool editing)
{
    if (assignIfChanged(m_editing, editing))
        emit editingChanged();
}

// Takes ownership of the tree. A pending load is dropped even when the root stays the same. The
// member and the parent are set before the signal, so a slot that reads the store finds the new
// tree in place.
void UISpecStore::setRoot(SpecNode *root)
{
    cancelPendingLoad();
    if (m_root == root)
        return;
    SpecNode *former = m_root;
    m_root = root;
    if (m_root)
        m_root->setParent(this);
    emit rootChanged();
    // Views may still hold the old tree until they have seen the change.
    if (former)
        former->deleteLater();
}

void UISpecStore::setTitle(const QString &title)
{
    if (assignIfChanged(m_title, title))
        emit titleChanged();
}

void UISpecStore::setError(const std::optional<QString> &error)
{
    if (assignIfChanged(m_error, error))
        emit errorChanged();
}

void UISpecStore::setDiagramSource(const std::optional<QString> &source)
{
    if (assignIfChanged(m_diagramSource, source))
        emit diagramSourceChanged();
}

void UISpecStore::setDirty(bool dirty)
{
    if (assignIfChanged(m_dirty, dirty))
        emit dirtyChanged();
}

void UISpecStore::setCurrentFile(const std::optional<QString> &file)
{
    if (assignIfChanged(m_currentFile, file))
        emit currentFileChanged();
}

void UISpecStore::setAvailableSpecs(const QStringList &specs)
{
    if (assignIfChanged(m_availableSpecs, specs))
        emit availableSpecsChanged();
}

void UISpecStore::raiseVersion()
{
    ++m_version;
    emit versionChanged();
}

// --- reading ---

ProjectFileReader::TextResult UISpecStore::readSpec(const QUrl &url)
{
    // The store opens what the user or the discovery named: FIFOs, devices and
    // files over the spec cap are refused, links are followed.
    return UISpecFormat::readSpecText(url.toLocalFile(), QString());
}

QString UISpecStore::readFailure(const QUrl &url, const ProjectFileReader::TextResult &read)
{
    // These three outcomes end with the plain sentence, as in "Could not read ui.json."; other
    // outcomes add the reader's own message.
    const bool plainFailure = read.outcome == ProjectFileReader::Outcome::NotText
                              || read.outcome == ProjectFileReader::Outcome::Missing
                              || read.outcome == ProjectFileReader::Outcome::Unreadable;
    return u"Could not read "_qs + url.fileName() + u'.' + (plainFailure ? QString() : u' ' + read.message());
}

// On failure `text` stays untouched and the error is set, so the caller can return with the shown
// document intact.
bool UISpecStore::readFile(const QUrl &url, QString &text)
{
    ProjectFileReader::TextResult read = readSpec(url);
    if (!read.ok()) {
        setError(readFailure(url, read));
        return false;
    }
    text = std::move(read.text);
    return true;
}

// The date kept here is what the reload methods compare with. m_lastURLKnown tells that the
// document really came from this file, so unknownSaveTarget has nothing to report for it.
void UISpecStore::recordFile(const QUrl &url)
{
    m_lastURL = url;
    m_lastURLKnown = true;
    setCurrentFile(UISpecFiles::specRelativePath(url, currentProjectRootPath()));
    m_lastModified = modificationDate(url);
}

// The text belongs to no file as far as this method knows: the recorded file and date stay as they
// were. Text that cannot be shown leaves the present document and sets the error.
bool UISpecStore::apply(const QString &text)
{
    cancelPendingLoad();
    const UISpecFormat::ShowableDocument read = UISpecFormat::readShowableDocument(text);
    if (!read.document) {
        setError(read.error);
        return false;
    }
    showDocument(*read.document);
    return true;
}

// The selection is cleared because fromJSON gives the nodes fresh ids. The version rises after the
// values are set, so a slot on versionChanged reads the new document. resetHistory must follow
// setRoot, as it takes the first checkpoint from the new tree.
void UISpecStore::showDocument(const UISpecFormat::Document &document)
{
    setTitle(document.title);
    setRoot(SpecNode::fromJSON(document.tree));
    setDiagramSource(std::nullopt);
    setError(std::nullopt);
    setSelectedID(std::nullopt);
    setDirty(false);
    raiseVersion();
    resetHistory();
}

// Uses no member of the store, because loadInBackground runs it on another thread. A failure
// therefore travels in the result and is not set as the error here.
UISpecFormat::ShowableDocument UISpecStore::readShowable(const QUrl &url)
{
    const ProjectFileReader::TextResult read = readSpec(url);
    if (!read.ok())
        return {std::nullopt, readFailure(url, read)};
    return UISpecFormat::readShowableDocument(read.text);
}

bool UISpecStore::showRead(const QUrl &url, const UISpecFormat::ShowableDocument &read)
{
    if (!read.document) {
        setError(read.error);
        return false;
    }
    // The file is recorded only after a successful read, so a failed one leaves the former save
    // target in force.
    showDocument(*read.document);
    recordFile(url);
    return true;
}

// True means shown or, for a large file, only started; a failure found later then appears as the
// error alone. A file of exactly BackgroundReadBytes is still read at once, and so is any file
// when the call comes from a thread other than the store's.
bool UISpecStore::load(const QUrl &url)
{
    cancelPendingLoad();
    // Reading and checking a large file would hold the window meanwhile.
    if (QThread::currentThread() == thread() && QFileInfo(url.toLocalFile()).size() > BackgroundReadBytes) {
        loadInBackground(url);
        return true;
    }
    return showRead(url, readShowable(url));
}

void UISpecStore::loadInBackground(const QUrl &url)
{
    // Each load gets a new number, which its finish handler compares with the pending one to tell
    // whether it still counts.
    const quint64 started = ++m_loadsStarted;
    m_pendingLoad = started;
    emit loadingChanged();
    // A watcher, not a continuation: a continuation attached after a quick
    // read has finished runs at once, inside this call, and the load would be
    // over before its caller saw it start.
    auto *watcher = new QFutureWatcher<UISpecFormat::ShowableDocument>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, url, started] {
        watcher->deleteLater();
        // True when the load was cancelled (no number) or a newer one has started (another
        // number); the result is dropped.
        if (m_pendingLoad != started)
            return;
        // Reset before showRead, because setRoot cancels a pending load and would otherwise emit
        // loadingChanged a second time, with the document half replaced.
        m_pendingLoad.reset();
        showRead(url, watcher->result());
        emit loadingChanged();
    });
    // Set after the connection, so that a read which finishes at once still reaches the handler.
    watcher->setFuture(QtConcurrent::run(&UISpecStore::readShowable, url));
}

// Only forgets the number. The read itself runs on, and its handler discards the result.
void UISpecStore::cancelPendingLoad()
{
    if (!m_pendingLoad)
        return;
    m_pendingLoad.reset();
    emit loadingChanged();
}

bool UISpecStore::loadDiagram(const QUrl &url)
{
    QString text;
    // Read before anything changes, so a failed read keeps the shown document.
    if (!readFile(url, text))
        return false;
    // A diagram has no node tree. Without a root, save and saveAs return NothingToSaveText and the
    // history starts with no checkpoint.
    setRoot(nullptr);
    setSelectedID(std::nullopt);
    setEditing(false);
    setDirty(false);
    setError(std::nullopt);
    setMode(DesignMode::canvas);
    setDiagramSource(text);
    // Drops only the last suffix: "flow.v2.mmd" gives "flow.v2".
    setTitle(QFileInfo(url.toLocalFile()).completeBaseName());
    recordFile(url);
    raiseVersion();
    resetHistory();
    return true;
}

bool UISpecStore::openSpec(const QString &path)
{
    const QString root = currentProjectRootPath();
    // Names reach here from spec content too (navigation actions, cards):
    // a file that lies outside the project counts as not found.
    if (UISpecFiles::isDiagramName(path)) {
        const QString file = QDir(root).filePath(path);
        if (!UISpecFiles::existsInsideProject(file, root)) {
            // As a failed read says: a diagram that is not there cannot be read.
            setError(u"Could not read "_qs + QFileInfo(file).fileName() + u'.');
            return false;
        }
        return loadDiagram(QUrl::fromLocalFile(file));
    }
    // specURL may return a missing path or one outside the project, hence the check that follows.
    // Unlike for a diagram, not finding the file sets no error.
    const QUrl url = UISpecFiles::specURL(path, root);
    if (!UISpecFiles::existsInsideProject(url.toLocalFile(), root))
        return false;
    if (!load(url))
        return false;
    // Also reached when load has only started a background read, so the canvas shows before the
    // document is there.
    setMode(DesignMode::canvas);
    return true;
}

bool UISpecStore::reloadIfChanged(const QUrl &url)
{
    if (!fileExists(url))
        return false;
    const auto date = modificationDate(url);
    // An equal or older date means unchanged. If either date is missing there is nothing to
    // compare and the file is loaded.
    if (m_lastModified && date && *date <= *m_lastModified)
        return false;
    return load(url);
}

bool UISpecStore::reloadDiagramIfChanged(const QUrl &url)
{
    if (!fileExists(url))
        return false;
    const auto date = modificationDate(url);
    // The recorded date belongs to the current file, so it says nothing about a different one,
    // which is loaded whatever its date.
    if (!m_currentFile || *m_currentFile != UISpecFiles::specRelativePath(url, currentProjectRootPath()))
        return loadDiagram(url);
    if (m_lastModified && date && *date <= *m_lastModified)
        return false;
    return loadDiagram(url);
}

// --- writing ---

std::optional<QString> UISpecStore::write(const SpecNode &root, const QUrl &url)
{
    // A spec's JSON must not replace the text of a diagram file.
    if (UISpecFiles::isDiagramName(url.fileName()))
        return QString::fromUtf8(DiagramTargetText);
    UISpecFiles::ensureDesignFolder(currentProjectRootPath());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure leaves the
    // former file whole.
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The result needs no check here: after a failed write, commit fails too and the error is
    // returned below.
    file.write(UISpecFormat::documentBytes(m_title, root));
    if (!file.commit())
        return file.errorString();
    m_lastURL = url;
    m_lastURLKnown = true;
    setCurrentFile(UISpecFiles::specRelativePath(url, currentProjectRootPath()));
    // Taken after the commit, so the file's own date is normally not later and reloadIfChanged
    // does not read back what was just saved.
    m_lastModified = QDateTime::currentDateTime();
    setDirty(false);
    return std::nullopt;
}

// The default file serves until one has been opened, written or named through newScreen.
QUrl UISpecStore::saveTarget() const
{
    return m_lastURL.value_or(
        QUrl::fromLocalFile(QDir(currentProjectRootPath()).filePath(QString::fromLatin1(UISpecFiles::DefaultFile))));
}

std::optional<QString> UISpecStore::save()
{
    if (!m_root)
        return QString::fromUtf8(NothingToSaveText);
    return write(*m_root, saveTarget());
}

// Names an existing file that save would overwrite although the document did not come from it.
// After newScreen with the name "Home" and a design/Home.json on disk, this gives that path; after
// the first successful save it gives none.
std::optional<QString> UISpecStore::unknownSaveTarget() const
{
    if (!m_root || (m_lastURL && m_lastURLKnown))
        return std::nullopt;
    const QUrl url = saveTarget();
    if (!fileExists(url))
        return std::nullopt;
    return UISpecFiles::specRelativePath(url, currentProjectRootPath());
}

// Must build the same path as saveAs, or the caller would be told about a different file. Saving
// over the document's own file is no conflict and gives none. Unlike saveAs, this creates no
// folder.
std::optional<QString> UISpecStore::existingSaveAsTarget(const QString &name) const
{
    const QString trimmed = TextBlanks::trimmedSpacesAndTabs(name);
    if (!m_root || trimmed.isEmpty())
        return std::nullopt;
    const QString root = currentProjectRootPath();
    const QString relative
        = QString::fromLatin1(UISpecFiles::DesignFolder) + u'/' + designFileName(withoutJsonSuffix(trimmed));
    const QUrl url = QUrl::fromLocalFile(QDir(root).filePath(relative));
    if (!fileExists(url) || (m_lastURL && *m_lastURL == url))
        return std::nullopt;
    return UISpecFiles::specRelativePath(url, root);
}

std::optional<QString> UISpecStore::saveAs(const QString &name)
{
    if (!m_root)
        return QString::fromUtf8(NothingToSaveText);
    const QString trimmed = TextBlanks::trimmedSpacesAndTabs(name);
    if (trimmed.isEmpty())
        return QString::fromUtf8(NoScreenNameText);
    const QString screen = withoutJsonSuffix(trimmed);
    // Done before write, which puts m_title into the file. Only the two placeholder titles give
    // way; any other title is kept.
    if (m_title == DesignDefaultTitle || m_title == u"Untitled")
        setTitle(screen);
    const QString root = currentProjectRootPath();
    const QUrl url = QUrl::fromLocalFile(QDir(UISpecFiles::ensureDesignFolder(root)).filePath(designFileName(screen)));
    if (auto error = write(*m_root, url))
        return error;
    // The new file may not be in the list yet.
    refreshAvailableSpecs(root);
    return std::nullopt;
}

// --- new, clear, discovery, history ---

void UISpecStore::newScreen(SpecNode *root, const std::optional<QString> &name, const QString &title)
{
    setRoot(root);
    setDiagramSource(std::nullopt);
    const QString screen = name ? TextBlanks::trimmedSpacesAndTabs(*name) : QString();
    // The title keeps the name as typed while the file name is adapted: "Login/Step" is the title
    // and design/Login-Step.json the target.
    setTitle(screen.isEmpty() ? title : screen);
    if (!screen.isEmpty()) {
        const QString projectRoot = currentProjectRootPath();
        m_lastURL = QUrl::fromLocalFile(QDir(projectRoot).filePath(
            QString::fromLatin1(UISpecFiles::DesignFolder) + u'/' + designFileName(withoutJsonSuffix(screen))));
        setCurrentFile(UISpecFiles::specRelativePath(*m_lastURL, projectRoot));
    } else {
        m_lastURL.reset();
        setCurrentFile(std::nullopt);
    }
    // The target was only derived from the name and never opened, so an existing file there must
    // still count as foreign.
    m_lastURLKnown = false;
    setError(std::nullopt);
    setSelectedID(root ? std::optional<QUuid>(root->id()) : std::nullopt);
    setEditing(true);
    setMode(DesignMode::canvas);
    setDirty(true);
    raiseVersion();
    resetHistory();
}

void UISpecStore::clear()
{
    setRoot(nullptr);
    setError(std::nullopt);
    setTitle(DesignDefaultTitle);
    setDiagramSource(std::nullopt);
    setSelectedID(std::nullopt);
    setEditing(false);
    setDirty(false);
    m_lastModified.reset();
    // Without a recorded file the next save goes to the default one again.
    m_lastURL.reset();
    m_lastURLKnown = false;
    setCurrentFile(std::nullopt);
    setAvailableSpecs({});
    resetHistory();
}

void UISpecStore::refreshAvailableSpecs(const QString &projectFolder)
{
    setAvailableSpecs(UISpecFiles::availableSpecs(projectFolder));
}

void UISpecStore::resetHistory()
{
    // A timer left running would make the next edit look like part of the old burst, and noteEdit
    // would store no undo entry for it.
    stopEditBurst();
    m_checkpoint = m_root ? std::optional<QJsonObject>(m_root->toJSON()) : std::nullopt;
    setStacks({}, {});
}

void UISpecStore::setStacks(QList<QJsonObject> undo, QList<QJsonObject> redo)
{
    // Read before the stacks change, so each signal is sent only when its answer flips, not at
    // every push.
    const bool couldUndo = canUndo();
    const bool couldRedo = canRedo();
    m_undoStack = std::move(undo);
    m_redoStack = std::move(redo);
    if (couldUndo != canUndo())
        emit canUndoChanged();
    if (couldRedo != canRedo())
        emit canRedoChanged();
}

// --- editing ---

SpecNode *UISpecStore::findNode(const QUuid &id, SpecNode *node)
{
    // Searches depth first, a parent before its children. An empty tree gives null.
    if (!node)
        return nullptr;
    if (node->id() == id)
        return node;
    for (SpecNode *child : node->children()) {
        if (SpecNode *found = findNode(id, child))
            return found;
    }
    return nullptr;
}

// Gives the parent and the index of the node in it. A node knows no parent, so the search starts
// above it. The given node itself is never matched: for the root's id the result is none, just as
// for an unknown id.
std::optional<std::pair<SpecNode *, int>> UISpecStore::findParent(const QUuid &id, SpecNode *node)
{
    if (!node)
        return std::nullopt;
    const QList<SpecNode *> &children = node->children();
    for (int index = 0; index < children.size(); ++index) {
        if (children[index]->id() == id)
            return std::pair{node, index};
        if (auto found = findParent(id, children[index]))
            return found;
    }
    return std::nullopt;
}

// The selection is kept as an id, so a node that has left the tree gives null here and not a stale
// pointer.
SpecNode *UISpecStore::selectedNode() const
{
    if (!m_selectedID || !m_root)
        return nullptr;
    return findNode(*m_selectedID, m_root);
}

// With neither a container nor a root, the new node becomes the root. The tree may change before
// noteEdit is called, because the undo entry is the checkpoint taken earlier, not the tree at that
// moment.
void UISpecStore::appendNode(const NodeMaker &make, SpecNode *container)
{
    SpecNode *node = make();
    if (container)
        container->setChildren(container->children() + QList<SpecNode *>{node});
    else if (!m_root)
        setRoot(node);
    else
        m_root->setChildren(m_root->children() + QList<SpecNode *>{node});
    setSelectedID(node->id());
    noteEdit();
}

void UISpecStore::addNode(const NodeMaker &make)
{
    if (!m_root) {
        appendNode(make, nullptr);
        return;
    }
    SpecNode *selection = selectedNode();
    if (!selection) {
        appendNode(make, m_root);
        return;
    }
    if (insertionContainerKinds.contains(selection->type().toLower())) {
        appendNode(make, selection);
        return;
    }
    // The selection takes no children, so the new node goes right behind it: with the selection at
    // index 1, the node lands at index 2. A selected root has no parent and receives the node
    // itself.
    const auto place = findParent(selection->id(), m_root);
    if (!place) {
        appendNode(make, m_root);
        return;
    }
    SpecNode *node = make();
    QList<SpecNode *> siblings = place->first->children();
    siblings.insert(place->second + 1, node);
    place->first->setChildren(siblings);
    setSelectedID(node->id());
    noteEdit();
}

// The root has no siblings, so asking to duplicate it does nothing. The copy has ids of its own,
// which lets it be selected apart from the original.
void UISpecStore::duplicateNode(const QUuid &id)
{
    const auto place = findParent(id, m_root);
    if (!place)
        return;
    QList<SpecNode *> siblings = place->first->children();
    SpecNode *copy = siblings[place->second]->clone();
    siblings.insert(place->second + 1, copy);
    place->first->setChildren(siblings);
    setSelectedID(copy->id());
    noteEdit();
}

void UISpecStore::deleteNode(const QUuid &id)
{
    if (!m_root)
        return;
    // The root has no parent to remove it from, so the whole tree goes; undo can bring it back
    // from the checkpoint.
    if (m_root->id() == id) {
        setRoot(nullptr);
        setSelectedID(std::nullopt);
        noteEdit();
        return;
    }
    const auto place = findParent(id, m_root);
    if (!place)
        return;
    QList<SpecNode *> siblings = place->first->children();
    siblings.removeAt(place->second);
    place->first->setChildren(siblings);
    // The deleted node's id no longer leads anywhere, so the parent is selected.
    setSelectedID(place->first->id());
    noteEdit();
}

bool UISpecStore::canMoveNode(const QUuid &id, int offset) const
{
    const auto place = findParent(id, m_root);
    if (!place)
        return false;
    // Added in 64 bits, so an extreme offset cannot overflow. Among 3 siblings, index 2 with
    // offset -1 gives 1 and passes; with offset 1 it gives 3 and fails.
    const qint64 target = qint64(place->second) + offset;
    return target >= 0 && target < place->first->children().size();
}

void UISpecStore::moveNode(const QUuid &id, int offset)
{
    if (!canMoveNode(id, offset))
        return;
    const auto place = findParent(id, m_root);
    QList<SpecNode *> siblings = place->first->children();
    // Exchanges two places and does not shift those between: offset 2 turns a, b, c into c, b, a
    // when a is moved.
    siblings.swapItemsAt(place->second, place->second + offset);
    place->first->setChildren(siblings);
    noteEdit();
}

// --- history ---

void UISpecStore::noteEdit()
{
    // The edit wins over a file still being read, which would replace the edited tree.
    cancelPendingLoad();
    setDirty(true);
    // Only the first edit of a burst stores an entry, the state before it. Three quick edits thus
    // make one undo step. A new entry also empties the redo stack, whose snapshots no longer
    // follow from the tree. Without a checkpoint, as after starting from an empty store, nothing
    // is stored.
    if (!m_burstTimer->isActive() && m_checkpoint) {
        QList<QJsonObject> undo = m_undoStack;
        undo.append(*m_checkpoint);
        // Beyond the limit the oldest snapshot is lost, never the one just added.
        while (undo.size() > UndoLimit)
            undo.removeFirst();
        setStacks(undo, {});
    }
    m_burstTimer->start();
}

bool UISpecStore::editBurstPending() const
{
    return m_burstTimer->isActive();
}

// The tree as the burst left it is what the next burst will store for undo.
void UISpecStore::endEditBurst()
{
    m_checkpoint = m_root ? std::optional<QJsonObject>(m_root->toJSON()) : std::nullopt;
}

void UISpecStore::stopEditBurst()
{
    m_burstTimer->stop();
}

// Rebuilds the tree from the snapshot. The nodes get new ids, so the old selection is cleared. The
// document counts as changed even if the snapshot equals the saved file.
void UISpecStore::restoreSnapshot(const QJsonObject &snapshot)
{
    stopEditBurst();
    setRoot(SpecNode::fromJSON(snapshot));
    // The next edit must store this state and not the one that was just left.
    m_checkpoint = snapshot;
    setSelectedID(std::nullopt);
    setDirty(true);
    raiseVersion();
}

// Moves one snapshot between the stacks: with undo holding A, B and C on screen, an undo shows B,
// leaves A and puts C on the redo stack. Both stacks are worked on as copies and handed over
// together through setStacks.
void UISpecStore::undoRedoStep(HistoryStack from, HistoryStack to)
{
    QList<QJsonObject> stacks[] = {m_undoStack, m_redoStack};
    QList<QJsonObject> &source = stacks[from == HistoryStack::undo ? 0 : 1];
    QList<QJsonObject> &target = stacks[to == HistoryStack::undo ? 0 : 1];
    if (source.isEmpty())
        return;
    const QJsonObject snapshot = source.takeLast();
    // Taken before restoreSnapshot replaces the tree. An empty store has no tree to keep, so
    // undoing the deletion of the root adds nothing to redo.
    if (m_root)
        target.append(m_root->toJSON());
    setStacks(stacks[0], stacks[1]);
    restoreSnapshot(snapshot);
}

void UISpecStore::undo()
{
    undoRedoStep(HistoryStack::undo, HistoryStack::redo);
}

void UISpecStore::redo()
{
    undoRedoStep(HistoryStack::redo, HistoryStack::undo);
}
