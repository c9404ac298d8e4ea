/*
 * Holds one open notebook and carries out what the editor asks of it: loading, editing, saving,
 * running cells and rewriting them with a model. m_writesBlocked holds back saves from the start
 * of loading until a notebook has been read. Edits pass through setDirty(), which starts the
 * auto-save wait, and a successful save() ends it. Runs take turns on one slot, m_runBusy, and a
 * timer shows partial output from the live file meanwhile. The model can be destroyed while a
 * coroutine is suspended, so each one checks a QPointer before touching it again.
 */
#include "notebooks/NotebookEditorModel.h"

#include "config/RelaySession.h"
#include "config/RemoteSetup.h"
#include "config/SettingsTable.h"
#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "notebooks/DeviceKernel.h"
#include "notebooks/SystemEditorClock.h"
#include "project/ProjectFileReader.h"
#include "workspace/SaveAsRules.h"

#include <QFile>
#include <QJsonArray>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <algorithm>
#include <cmath>

namespace {

QJsonArray linesArray(const QString &text)
{
    return QJsonArray::fromStringList(splitLinesKeepingNewlines(text));
}

QJsonObject streamOutput(const QString &name, const QString &text)
{
    return QJsonObject{{u"output_type"_qs, u"stream"_qs}, {u"name"_qs, name}, {u"text"_qs, linesArray(text)}};
}

} // namespace

// Without a given clock the system one is used, so the delays below are set and cancelled without
// a null check.
NotebookEditorModel::NotebookEditorModel(const QString &path, KernelMaker kernels, std::shared_ptr<EditorClock> clock,
                                         QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_kernels(std::move(kernels))
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemEditorClock>())
    , m_livePath([](const QString &id) { return liveOutputPath(id); })
    , m_remoteAvailable([] { return RemoteSetup::stored().presumedMethod().has_value(); })
    , m_autoSave(SettingsTable::editorAutoSave.value())
{
    m_livePoll.setInterval(LivePollMs);
    connect(&m_livePoll, &QTimer::timeout, this, &NotebookEditorModel::pollLiveOutput);
}

NotebookEditorModel::~NotebookEditorModel()
{
    if (m_autoSaveDelay)
        m_clock->cancel(*m_autoSaveDelay);
    if (m_bannerDelay)
        m_clock->cancel(*m_bannerDelay);
    // Megabytes of outputs take milliseconds to give back; the window, which
    // closes the editor, need not wait for it.
    if (!m_notebook.cells.isEmpty())
        QThreadPool::globalInstance()->start([cells = std::exchange(m_notebook.cells, {})]() mutable { cells.clear(); });
}

void NotebookEditorModel::load()
{
    // A second call does nothing, also after a failed load, because finishLoad() sets m_loaded in
    // either case.
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    // Read and parsed on a worker: a large notebook never holds the window.
    // Nothing is written meanwhile, so an edit cannot replace the file unread.
    m_writesBlocked = true;
    // Passing this as the context brings the continuation back to the model's thread, and Qt drops
    // it if the model is destroyed first.
    QtConcurrent::run(&Notebook::read, m_path).then(this, [this](Notebook::ReadResult read) {
        finishLoad(std::move(read));
    });
}

void NotebookEditorModel::finishLoad(Notebook::ReadResult read)
{
    m_loading = false;
    m_loaded = true;
    m_writesBlocked = false;
    if (!read.notebook) {
        m_loadError = read.error;
        // m_notebook is still empty here; saving it would replace a file whose content could not
        // be taken in.
        m_writesBlocked = true;
    } else if (read.cellsUnreadable) {
        m_loadError = QString::fromUtf8(CellsUnreadable);
        m_writesBlocked = true;
    } else {
        m_notebook = std::move(*read.notebook);
    }
    emit loadedChanged();
    emit cellsChanged();
}

QString NotebookEditorModel::title() const
{
    return QFileInfo(saveTarget()).fileName();
}

QString NotebookEditorModel::kernelID() const
{
    // Characters outside this set become underscores: "my notes.v2.ipynb" gives "my_notes_v2". The
    // id follows the save target, so saving under another name can change it.
    static const QRegularExpression outside(u"[^A-Za-z0-9_-]"_qs);
    return QFileInfo(saveTarget()).completeBaseName().replace(outside, u"_"_qs);
}

qsizetype NotebookEditorModel::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_notebook.cells.size(); ++i)
        if (m_notebook.cells[i].id == id)
            return i;
    return -1;
}

const Notebook::Cell *NotebookEditorModel::cell(const QUuid &id) const
{
    const qsizetype index = indexOf(id);
    return index < 0 ? nullptr : &m_notebook.cells[index];
}

// The pointer holds until the cell list next changes. Look the cell up again after a co_await or a
// signal that may insert or delete cells.
Notebook::Cell *NotebookEditorModel::mutableCell(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    return index < 0 ? nullptr : &m_notebook.cells[index];
}

void NotebookEditorModel::setDirty(bool dirty)
{
    if (dirty == m_dirty)
        return;
    m_dirty = dirty;
    emit dirtyChanged(dirty);
    // The wait starts when the notebook becomes changed; later edits do not
    // put it off, and a save that cleans it ends the wait.
    if (m_autoSaveDelay) {
        m_clock->cancel(*m_autoSaveDelay);
        m_autoSaveDelay.reset();
    }
    if (dirty)
        scheduleAutoSave();
}

void NotebookEditorModel::scheduleAutoSave()
{
    // Nothing is scheduled for a notebook that is clean or must not be written.
    if (!m_autoSave || !m_dirty || m_writesBlocked)
        return;
    QPointer<NotebookEditorModel> self(this);
    m_autoSaveDelay = m_clock->after(AutoSaveDelayMs, [self] {
        if (self)
            self->autoSaveNow();
    });
}

void NotebookEditorModel::autoSaveNow()
{
    // The delay has fired, so its handle is dropped before the save; setDirty(false) would
    // otherwise cancel a finished delay.
    m_autoSaveDelay.reset();
    // Checked again because auto-save may have been switched off, or the notebook saved, while the
    // delay ran.
    if (m_autoSave && m_dirty)
        saveCurrent();
}

void NotebookEditorModel::setAutoSave(bool on)
{
    // Stored before the comparison, so the setting is written even when this model already has the
    // value.
    SettingsTable::editorAutoSave.write(on);
    if (on == m_autoSave)
        return;
    m_autoSave = on;
    emit autoSaveChanged(on);
}

void NotebookEditorModel::setBackend(KernelBackend backend)
{
    if (backend == m_backend)
        return;
    m_backend = backend;
    emit backendChanged();
    if (backend == KernelBackend::device) {
        setBanner(QString::fromUtf8(DeviceAnnouncement));
    } else if (!m_remoteAvailable()) {
        setBanner(QString::fromUtf8(NoRemoteAnnouncement));
    } else {
        // The banner follows the quick check at once; the slower reading may correct it
        // afterwards.
        setBanner(QString::fromUtf8(RemoteAnnouncement));
        if (m_remoteAvailableStored)
            confirmRemoteAnnouncement();
    }
}

QCoro::Task<> NotebookEditorModel::confirmRemoteAnnouncement()
{
    const QPointer<NotebookEditorModel> self(this);
    const RemoteSetup setup = co_await RemoteSetup::readLater();
    // The late answer counts if the question still stands: the same addresses are stored, the
    // remote backend is still chosen and its announcement is still showing. Otherwise it would
    // overwrite a newer banner.
    if (self && !setup.available() && setup.sameAddresses(RemoteSetup::stored())
        && m_backend == KernelBackend::remote && m_banner == QString::fromUtf8(RemoteAnnouncement))
        setBanner(QString::fromUtf8(NoRemoteAnnouncement));
}

std::shared_ptr<NotebookKernel> NotebookEditorModel::kernel() const
{
    // The maker is asked on each call, so a change of backend reaches the next run while a run in
    // progress keeps the kernel it began with.
    return m_kernels ? m_kernels(m_backend) : nullptr;
}

void NotebookEditorModel::setEditing(std::optional<QUuid> id)
{
    if (assignIfChanged(m_editing, id))
        emit editingChanged();
}

void NotebookEditorModel::setBanner(const QString &text)
{
    const bool appearing = !m_banner;
    m_banner = text;
    // The time belongs to the line, not to its text.
    if (appearing) {
        QPointer<NotebookEditorModel> self(this);
        m_bannerDelay = m_clock->after(BannerMs, [self] {
            if (self) {
                // Cleared first, so that dismissBanner() does not cancel the delay that is just
                // firing.
                self->m_bannerDelay.reset();
                self->dismissBanner();
            }
        });
    }
    emit bannerChanged();
}

void NotebookEditorModel::dismissBanner()
{
    if (m_bannerDelay) {
        m_clock->cancel(*m_bannerDelay);
        m_bannerDelay.reset();
    }
    if (!m_banner)
        return;
    m_banner.reset();
    emit bannerChanged();
}

void NotebookEditorModel::setShowInstall(bool show)
{
    m_showInstall = show;
    emit sheetStateChanged();
}

void NotebookEditorModel::setAITarget(std::optional<QUuid> id)
{
    m_aiTarget = id;
    emit sheetStateChanged();
}

void NotebookEditorModel::setAIWorking(bool working)
{
    m_aiWorking = working;
    emit sheetStateChanged();
}

void NotebookEditorModel::setAIUndo(std::optional<AIUndo> undo)
{
    m_aiUndo = std::move(undo);
    emit sheetStateChanged();
}

void NotebookEditorModel::setAIError(std::optional<QString> error)
{
    m_aiError = std::move(error);
    emit sheetStateChanged();
}

void NotebookEditorModel::setExpanded(std::optional<QUuid> id)
{
    m_expanded = id;
    emit sheetStateChanged();
}

void NotebookEditorModel::closeExpanded()
{
    setExpanded(std::nullopt);
    saveIfDirty();
}

bool NotebookEditorModel::hasContent(const QString &text)
{
    return !TextBlanks::isAllBlank(text);
}

QStringList NotebookEditorModel::packageNames(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

void NotebookEditorModel::submitInstall()
{
    const QStringList names = packageNames(m_installText);
    m_installText.clear();
    setShowInstall(false);
    installPackages(names);
}

QCoro::Task<void> NotebookEditorModel::installPackages(QStringList names)
{
    setBanner(QString::fromUtf8(Installing) + names.join(u", "_qs) + u"…"_qs);
    std::shared_ptr<NotebookKernel> kernel = this->kernel();
    if (!kernel)
        co_return;
    // A count rather than a flag, because a second install can start while the first is suspended.
    ++m_installsRunning;
    emit installStateChanged();
    QPointer<NotebookEditorModel> self(this);
    QCoro::Task<QString> pending = kernel->install(names, kernelID());
    const QString reply = co_await std::move(pending);
    if (!self)
        co_return;
    --m_installsRunning;
    emit installStateChanged();
    // The last line with content stands for the whole reply; a blank reply shows the general
    // message instead.
    setBanner(lastNonBlankLine(reply).value_or(QString::fromUtf8(InstallDone)));
}

std::optional<QString> NotebookEditorModel::lastNonBlankLine(const QString &reply)
{
    const QStringList lines = reply.split(u'\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!TextBlanks::isAllBlank(*it))
            return *it;
    return std::nullopt;
}

const Notebook::Cell *NotebookEditorModel::aiTargetCell() const
{
    return m_aiTarget ? cell(*m_aiTarget) : nullptr;
}

void NotebookEditorModel::requestAIRewrite()
{
    const Notebook::Cell *target = aiTargetCell();
    if (!target || m_aiWorking || m_writesBlocked)
        return;
    const QUuid id = target->id;
    const QString source = target->source;
    QStringList context;
    // The other cells are collected in notebook order, because NotebookAI::context() takes the
    // last ones of this list.
    for (const Notebook::Cell &other : m_notebook.cells)
        if (other.id != id)
            context.append(other.source);
    // Set before the coroutine starts, so a second request made meanwhile is turned away above.
    setAIWorking(true);
    // The coroutine works on copies and a guarded pointer, so edits, deletions or closing the
    // editor during the request do not disturb it.
    rewriteAndApply(QPointer<NotebookEditorModel>(this), m_rewrite, id, source, m_aiPrompt, context);
}

QCoro::Task<void> NotebookEditorModel::rewriteAndApply(QPointer<NotebookEditorModel> self, Rewrite rewrite, QUuid id,
                                                       QString source, QString instruction, QStringList context)
{
    // This stands as the answer when no rewrite function has been set.
    NotebookAI::Result result = NotebookAI::Result::failure(QString::fromLatin1(NotebookAI::NoReply));
    if (rewrite) {
        QCoro::Task<NotebookAI::Result> pending = rewrite(source, instruction, context);
        result = co_await std::move(pending);
    }
    if (self)
        self->applyAIRewrite(result, id, source);
}

void NotebookEditorModel::applyAIRewrite(const NotebookAI::Result &result, const QUuid &id, const QString &source)
{
    // Both fields change before the one signal, so listeners do not see a finished request that
    // still has a target.
    m_aiWorking = false;
    m_aiTarget.reset();
    emit sheetStateChanged();
    if (!result.code) {
        setAIError(result.error.value_or(QString::fromLatin1(NotebookAI::NoReply)));
        return;
    }
    // Looked up by id again, since the cell may have been moved or deleted while the model was
    // answering.
    Notebook::Cell *cell = mutableCell(id);
    if (!cell || m_writesBlocked)
        return;
    cell->source = *result.code;
    // The old outputs and count came from the replaced code, so they go with it.
    cell->outputs.clear();
    cell->executionCount.reset();
    emit cellChanged(id);
    // Holds the text that was sent with the request; outputs are not part of the undo.
    setAIUndo(AIUndo{id, source});
    setDirty(true);
    // A failed save keeps its own banner: the rewrite is not on disk yet.
    if (saveCurrent())
        setBanner(QString::fromUtf8(CellRewritten));
}

std::optional<qsizetype> NotebookEditorModel::expandedIndex() const
{
    if (!m_expanded)
        return std::nullopt;
    const qsizetype index = indexOf(*m_expanded);
    return index < 0 ? std::nullopt : std::optional<qsizetype>(index);
}

void NotebookEditorModel::setSource(const QUuid &id, const QString &source)
{
    Notebook::Cell *cell = mutableCell(id);
    // Setting the same text again is ignored, so it neither marks the notebook changed nor starts
    // an auto-save.
    if (!cell || m_writesBlocked || cell->source == source)
        return;
    cell->source = source;
    emit cellChanged(id);
    setDirty(true);
}

void NotebookEditorModel::setKind(const QUuid &id, Notebook::Cell::Kind kind)
{
    Notebook::Cell *cell = mutableCell(id);
    if (!cell || m_writesBlocked)
        return;
    // The outputs stay in memory, but Cell::json() writes them for code cells alone.
    cell->kind = kind;
    emit cellChanged(id);
    setDirty(true);
}

void NotebookEditorModel::clearOutput(const QUuid &id)
{
    Notebook::Cell *cell = mutableCell(id);
    if (!cell || m_writesBlocked)
        return;
    cell->outputs.clear();
    cell->executionCount.reset();
    emit cellChanged(id);
    setDirty(true);
}

void NotebookEditorModel::deleteCell(const QUuid &id)
{
    if (m_writesBlocked)
        return;
    const qsizetype removed = m_notebook.cells.removeIf([&id](const Notebook::Cell &cell) { return cell.id == id; });
    if (removed == 0)
        return;
    // Editing ends before cellsChanged goes out, so listeners do not find an editing id that has
    // no cell.
    if (m_editing == id)
        setEditing(std::nullopt);
    emit cellsChanged();
    // The full-screen view of a deleted cell closes.
    if (m_expanded == id)
        setExpanded(std::nullopt);
    setDirty(true);
}

std::optional<QUuid> NotebookEditorModel::insertCell(Notebook::Cell::Kind kind, std::optional<QUuid> after)
{
    if (m_writesBlocked)
        return std::nullopt;
    Notebook::Cell cell;
    cell.kind = kind;
    cell.extras = QJsonObject{{u"metadata"_qs, QJsonObject()}};
    // An anchor that is missing or no longer in the list gives -1, and the cell goes to the end.
    // An anchor at index 2 puts the new cell at index 3.
    const qsizetype anchor = after ? indexOf(*after) : -1;
    if (anchor >= 0)
        m_notebook.cells.insert(anchor + 1, cell);
    else
        m_notebook.cells.append(cell);
    emit cellsChanged();
    setEditing(cell.id);
    setDirty(true);
    // The copy in the list carries the same id, so the returned value finds it.
    return cell.id;
}

void NotebookEditorModel::addCellWithAI(std::optional<QUuid> after)
{
    if (!aiActionsEnabled())
        return;
    insertCell(Notebook::Cell::Kind::code, after);
    if (!m_editing || !cell(*m_editing))
        return;
    // insertCell() leaves the new cell in editing, and its id is read from there. Editing then
    // ends because the cell becomes the target of the prompt instead.
    const QUuid id = *m_editing;
    setEditing(std::nullopt);
    m_aiPrompt.clear();
    setAITarget(id);
}

void NotebookEditorModel::askAI(const QUuid &id)
{
    if (!aiActionsEnabled())
        return;
    m_aiPrompt.clear();
    setAITarget(id);
}

void NotebookEditorModel::undoAIEdit()
{
    if (!m_aiUndo)
        return;
    Notebook::Cell *cell = mutableCell(m_aiUndo->id);
    if (!cell)
        return;
    cell->source = m_aiUndo->source;
    // Copied before the signals below, whose listeners may change the list and leave the cell
    // pointer stale.
    const QUuid id = cell->id;
    setAIUndo(std::nullopt);
    emit cellChanged(id);
    setDirty(true);
    saveCurrent();
}

bool NotebookEditorModel::save(const QString &target)
{
    if (m_writesBlocked)
        return false;
    if (const Notebook::WriteError error = m_notebook.write(target)) {
        setBanner(QString::fromUtf8(CouldNotSave) + *error);
        return false;
    }
    // The path changes after a successful write, so a failed save under a new name leaves the
    // notebook tied to its old file.
    const bool moved = m_currentPath != target;
    m_currentPath = target;
    if (moved)
        emit currentPathChanged();
    // Also cancels a waiting auto-save, and comes before saved() so that listeners find the
    // notebook clean.
    setDirty(false);
    emit saved();
    return true;
}

bool NotebookEditorModel::saveIfDirty()
{
    // Nothing to save counts as success. requestClose() therefore answers false just when a needed
    // save failed.
    if (!m_dirty)
        return true;
    return saveCurrent();
}

bool NotebookEditorModel::requestClose()
{
    return saveIfDirty();
}

void NotebookEditorModel::applicationStateChanged(Qt::ApplicationState state)
{
    // Any state other than active saves at once, without waiting for the auto-save delay.
    if (state == Qt::ApplicationActive)
        return;
    if (m_autoSave && m_dirty)
        saveCurrent();
}

void NotebookEditorModel::beginSaveAs()
{
    if (m_writesBlocked)
        return;
    m_saveAsName = title();
    emit saveAsRequested();
}

void NotebookEditorModel::submitSaveAs(const QString &name)
{
    if (m_writesBlocked)
        return;
    m_saveAsName = name;
    SaveAsRules::validateSaveAs(
        name, saveTarget(), [this](const QString &message) { setBanner(message); },
        [this](const QString &target) { save(target); });
}

void NotebookEditorModel::setRunningAll(bool running)
{
    if (assignIfChanged(m_runningAll, running))
        emit runStateChanged();
}

QCoro::Task<void> NotebookEditorModel::runCell(qsizetype index)
{
    if (index < 0 || index >= m_notebook.cells.size() || m_writesBlocked)
        co_return;
    const Notebook::Cell &asked = m_notebook.cells[index];
    if (asked.kind != Notebook::Cell::Kind::code || TextBlanks::isAllBlank(asked.source))
        co_return;
    // The id is copied because the reference above may dangle once the coroutine suspends and the
    // list changes.
    const QUuid id = asked.id;
    // A cell waiting or running is not asked for again.
    if (m_running.contains(id))
        co_return;
    // m_running holds waiting cells as well as the one at work; m_executing names the latter.
    m_running.insert(id);
    emit runStateChanged();

    QPointer<NotebookEditorModel> self(this);
    // A loop, because one signal wakes every waiting run: the first to resume takes the slot, and
    // the others must find it busy and wait again.
    while (m_runBusy) {
        co_await qCoro(this, &NotebookEditorModel::runSlotFreed);
        if (!self)
            co_return;
    }
    const Notebook::Cell *current = cell(id);
    if (!current) {
        // Deleted while it waited.
        endRun(id, false);
        co_return;
    }
    m_runBusy = true;
    m_executing = id;
    // Read once the slot is held, so edits made while the cell waited are part of what runs.
    const QString code = current->source;
    const QString kernelId = kernelID();
    // The local pointer keeps the kernel alive across the await; m_activeKernel lets stop() reach
    // the same one.
    std::shared_ptr<NotebookKernel> kernel = this->kernel();
    m_activeKernel = kernel;
    m_liveFile = m_livePath(kernelId);
    m_liveShown.clear();
    // A file left by an earlier run would otherwise show up as this cell's output at the first
    // poll.
    QFile::remove(m_liveFile);
    mutableCell(id)->outputs.clear();
    emit cellChanged(id);
    emit runStateChanged();
    m_livePoll.start();

    QCoro::Task<CellResult> pending = kernel->run(code, kernelId);
    const CellResult result = co_await std::move(pending);
    if (!self)
        co_return;

    // Polling stops before the result is stored, so that a late read cannot replace the final
    // outputs with partial text.
    m_livePoll.stop();
    QFile::remove(m_liveFile);
    m_activeKernel.reset();
    m_executing.reset();
    if (Notebook::Cell *ran = mutableCell(id)) {
        // The number is worked out twice but agrees: the cell's own count changes after the
        // outputs are built. If the highest count is 4, both the result and the cell get 5.
        ran->outputs = outputsForResult(result, nextExecutionCount());
        ran->executionCount = nextExecutionCount();
        emit cellChanged(id);
    }
    setDirty(true);
    saveCurrent();
    endRun(id, true);
}

// Pass true for heldSlot when the run took the slot. A cell deleted while waiting passes false, so
// it does not claim to free a slot it never had.
void NotebookEditorModel::endRun(const QUuid &id, bool heldSlot)
{
    m_running.remove(id);
    emit runStateChanged();
    if (heldSlot) {
        // Freed before the signal, because woken runs test m_runBusy again.
        m_runBusy = false;
        emit runSlotFreed();
    }
}

void NotebookEditorModel::startRun(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index >= 0)
        runCell(index);
}

QCoro::Task<void> NotebookEditorModel::runAll(QList<QUuid> ids)
{
    if (m_writesBlocked)
        co_return;
    setRunningAll(true);
    QPointer<NotebookEditorModel> self(this);
    for (const QUuid &id : ids) {
        // The position is looked up for each id in turn, as cells may be inserted or deleted
        // during earlier runs; a deleted one is skipped.
        const qsizetype index = indexOf(id);
        if (index < 0)
            continue;
        QCoro::Task<void> run = runCell(index);
        co_await std::move(run);
        if (!self)
            co_return;
        // A cell already in line or running on its own is waited for too.
        while (m_running.contains(id)) {
            // The signal also fires for other cells, so the loop tests this id again each time.
            co_await qCoro(this, &NotebookEditorModel::runStateChanged);
            if (!self)
                co_return;
        }
        const Notebook::Cell *ran = cell(id);
        // With cells A, B and C, an error in B leaves C unrun. A cell deleted in the meantime does
        // not stop the rest.
        if (ran && ran->hasError()) {
            setBanner(QString::fromUtf8(StoppedAtError));
            break;
        }
    }
    setRunningAll(false);
}

void NotebookEditorModel::startRunAll()
{
    // The list is fixed at the start, so code cells added during the run are not included.
    QList<QUuid> ids;
    for (const Notebook::Cell &cell : m_notebook.cells)
        if (cell.kind == Notebook::Cell::Kind::code)
            ids.append(cell.id);
    runAll(ids);
}

QCoro::Task<void> NotebookEditorModel::restartKernel()
{
    std::shared_ptr<NotebookKernel> kernel = this->kernel();
    const QString kernelId = kernelID();
    QPointer<NotebookEditorModel> self(this);
    if (kernel) {
        QCoro::Task<void> reset = kernel->reset(kernelId);
        co_await std::move(reset);
    }
    if (self)
        setBanner(QString::fromUtf8(KernelRestarted));
}

void NotebookEditorModel::startRestartKernel()
{
    restartKernel();
}

void NotebookEditorModel::clearAllOutputs()
{
    if (m_writesBlocked)
        return;
    for (Notebook::Cell &cell : m_notebook.cells) {
        cell.outputs.clear();
        cell.executionCount.reset();
        emit cellChanged(cell.id);
    }
    // Marked changed even when nothing held output, so the write happens.
    m_dirty = false;
    setDirty(true);
    saveCurrent();
}

bool NotebookEditorModel::canStop(const QUuid &id) const
{
    // A cell that is waiting for the slot cannot be stopped, since the kernel is busy with
    // another.
    return m_executing == id && m_activeKernel && m_activeKernel->canInterrupt();
}

void NotebookEditorModel::stop(const QUuid &id)
{
    if (canStop(id))
        m_activeKernel->interrupt();
}

void NotebookEditorModel::pollLiveOutput()
{
    if (!m_executing)
        return;
    // The runtime's file in the project: a planted FIFO or device is never waited on.
    const ProjectFileReader::Result read
        = ProjectFileReader(ProjectFileReader::Kind::Notebook, QString()).read(m_liveFile);
    if (!read.ok())
        return;
    const QString text = QString::fromUtf8(read.bytes);
    // Unchanged text is skipped, which spares the view a refresh at each tick.
    if (text.isEmpty() || text == m_liveShown)
        return;
    m_liveShown = text;
    if (Notebook::Cell *running = mutableCell(*m_executing)) {
        // The file is read whole each time, so its text replaces the earlier outputs instead of
        // adding to them. The notebook is not marked changed here; runCell() does that with the
        // final result.
        running->outputs = {streamOutput(u"stdout"_qs, text)};
        emit cellChanged(running->id);
    }
}

qint64 NotebookEditorModel::nextExecutionCount() const
{
    // Counts of 2 and 7 give 8, and a notebook without counts starts at 1. Deleting the cell with
    // the highest count lowers the next number.
    std::optional<qint64> highest;
    for (const Notebook::Cell &cell : m_notebook.cells)
        if (cell.executionCount && (!highest || *cell.executionCount > *highest))
            highest = cell.executionCount;
    return highest ? *highest + 1 : 1;
}

QList<QJsonObject> NotebookEditorModel::outputsForResult(const CellResult &result, qint64 executionCount)
{
    // The parts go in a fixed order: printed text, error stream, value, error. A run can produce
    // several of them, and one that produced none leaves the cell without outputs.
    QList<QJsonObject> outputs;
    if (!result.stdoutText.isEmpty())
        outputs.append(streamOutput(u"stdout"_qs, result.stdoutText));
    if (!result.stderrText.isEmpty())
        outputs.append(streamOutput(u"stderr"_qs, result.stderrText));
    if (result.value) {
        outputs.append(QJsonObject{{u"output_type"_qs, u"execute_result"_qs},
                                   {u"data"_qs, QJsonObject{{u"text/plain"_qs, linesArray(*result.value)}}},
                                   {u"metadata"_qs, QJsonObject()},
                                   {u"execution_count"_qs, executionCount}});
    }
    if (result.error) {
        const QStringList lines = splitLinesKeepingNewlines(*result.error);
        // The last line serves as the short error value: "Traceback\nValueError: x" gives
        // "ValueError: x". An empty error text still yields an entry, so hasError() finds it and
        // runAll() stops.
        outputs.append(QJsonObject{{u"output_type"_qs, u"error"_qs},
                                   {u"ename"_qs, u"Error"_qs},
                                   {u"evalue"_qs, lines.isEmpty() ? u"error"_qs : lines.last()},
                                   {u"traceback"_qs, QJsonArray::fromStringList(lines)}});
    }
    return outputs;
}

int NotebookEditorModel::codeCellHeight(const QString &source)
{
    int rows = 0;
    for (const QString &line : source.split(u'\n'))
        rows += std::max<int>(1, static_cast<int>(std::ceil(line.size() / 34.0)));
    // One row would give 45 and is raised to 60; 26 rows reach exactly 520, and longer sources
    // stay there.
    return std::clamp(rows * 19 + 26, 60, 520);
}
