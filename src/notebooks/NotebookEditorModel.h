#pragma once

#include "notebooks/EditorClock.h"
#include "notebooks/Notebook.h"
#include "notebooks/NotebookAI.h"
#include "notebooks/NotebookKernel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The state and operations of the editor of one notebook file, without
// widgets: reads the file once, edits cells, runs code cells on the chosen
// kernel with live output, and writes the file on demand, 2 s after it first
// becomes changed (auto-save), on leaving the active state, on closing and
// to a new name (Save As).
//
// Soundness over the letter of the screens it serves:
// - A file that could not be read, or whose cells could not be read, is
//   never written: saves, Save As, clearing, runs, AI actions and cell edits
//   are refused (writesBlocked).
// - Closing saves a changed notebook and refuses to close when that fails.
// - Cells of one notebook run one at a time, each in the order asked; every
//   cell waiting or running is in runningCells.
class NotebookEditorModel : public QObject
{
    Q_OBJECT

public:
    using KernelMaker = std::function<std::shared_ptr<NotebookKernel>(KernelBackend)>;
    using LivePath = std::function<QString(const QString &kernelId)>;
    // The AI cell rewrite: the cell's source, the instruction and the other
    // cells' sources in; the new source or the failure to show out.
    using Rewrite = std::function<QCoro::Task<NotebookAI::Result>(QString source, QString instruction,
                                                                  QStringList context)>;

    struct AIUndo
    {
        QUuid id;
        QString source;
    };

    static constexpr int AutoSaveDelayMs = 2000;
    static constexpr int BannerMs = 6000;
    static constexpr int LivePollMs = 400;

    static constexpr auto CouldNotSave = "Could not save: ";
    static constexpr auto StoppedAtError = "Stopped at a cell that raised an error.";
    static constexpr auto KernelRestarted = "Kernel restarted — variables are gone, imports must run again.";
    static constexpr auto DeviceAnnouncement = "Cells now run on this computer. Its kernel starts empty.";
    static constexpr auto RemoteAnnouncement = "Cells now run on the remote host. Its kernel starts empty.";
    static constexpr auto NoRemoteAnnouncement = "No remote host connected — Settings → Remote (laptop).";
    static constexpr auto Installing = "Installing ";
    static constexpr auto InstallDone = "Done.";
    static constexpr auto CellRewritten = "Cell rewritten. Undo is in the cell's ⋯ menu.";
    static constexpr auto CellsUnreadable
        = "The cells of this notebook could not be read, so it is not shown and will not be written.";

    NotebookEditorModel(const QString &path, KernelMaker kernels, std::shared_ptr<EditorClock> clock = {},
                        QObject *parent = nullptr);
    ~NotebookEditorModel() override;

    // Where each kernel id keeps its live output (defaults to the project's).
    void setLivePath(LivePath livePath) { m_livePath = std::move(livePath); }
    void setLivePollInterval(int ms) { m_livePoll.setInterval(ms); }
    // Whether a laptop is configured (asked on every switch to remote). By
    // default a stored address counts as holding its token, and the tokens
    // are read on a worker to correct the banner when one is gone.
    void setRemoteAvailable(std::function<bool()> available)
    {
        m_remoteAvailable = std::move(available);
        m_remoteAvailableStored = false;
    }
    void setRewriter(Rewrite rewrite) { m_rewrite = std::move(rewrite); }

    // Starts reading the file on a worker, the first time only; loaded() and
    // loadedChanged tell when it is in. A failed read is not retried.
    void load();
    bool loaded() const { return m_loaded; }
    std::optional<QString> loadError() const { return m_loadError; }
    bool writesBlocked() const { return m_writesBlocked; }

    QString path() const { return m_path; }
    std::optional<QString> currentPath() const { return m_currentPath; }
    // The file saves go to: the last one written, else the one opened.
    QString saveTarget() const { return m_currentPath.value_or(m_path); }
    QString title() const;
    // The save target's name without extension, every character outside
    // [A-Za-z0-9_-] as "_".
    QString kernelID() const;

    const Notebook &notebook() const { return m_notebook; }
    qsizetype indexOf(const QUuid &id) const;
    const Notebook::Cell *cell(const QUuid &id) const;

    bool dirty() const { return m_dirty; }
    bool autoSave() const { return m_autoSave; }
    void setAutoSave(bool on);

    KernelBackend backend() const { return m_backend; }
    // Sets the banner for the new backend on every change.
    void setBackend(KernelBackend backend);
    // The kernel for the current backend, made afresh.
    std::shared_ptr<NotebookKernel> kernel() const;

    QSet<QUuid> runningCells() const { return m_running; }
    bool isRunning(const QUuid &id) const { return m_running.contains(id); }
    bool runningAll() const { return m_runningAll; }
    // The cell the kernel works on now; none while idle or only waiting.
    std::optional<QUuid> executingCell() const { return m_executing; }

    std::optional<QUuid> editing() const { return m_editing; }
    void setEditing(std::optional<QUuid> id);

    std::optional<QString> banner() const { return m_banner; }
    // Shows a text; it goes 6 s after the line came up, and a new text does
    // not restart that time.
    void setBanner(const QString &text);
    void dismissBanner();

    // State of the sheets that open from here (packages, AI change, full-screen cell).
    bool showInstall() const { return m_showInstall; }
    void setShowInstall(bool show);
    std::optional<QUuid> aiTarget() const { return m_aiTarget; }
    void setAITarget(std::optional<QUuid> id);
    QString aiPrompt() const { return m_aiPrompt; }
    void setAIPrompt(const QString &prompt) { m_aiPrompt = prompt; }
    bool aiWorking() const { return m_aiWorking; }
    void setAIWorking(bool working);
    std::optional<AIUndo> aiUndo() const { return m_aiUndo; }
    void setAIUndo(std::optional<AIUndo> undo);
    std::optional<QString> aiError() const { return m_aiError; }
    void setAIError(std::optional<QString> error);
    QString installText() const { return m_installText; }
    void setInstallText(const QString &text) { m_installText = text; }
    // "Install" is offered while the field holds more than blanks and tabs.
    static bool hasContent(const QString &text);
    // The field's names: split at spaces only, empty pieces dropped.
    static QStringList packageNames(const QString &text);
    // The "Install" button: closes the sheet, empties the field, installs.
    void submitInstall();
    // Installs on the current kernel; the banner says so, then gives the
    // reply's last non-blank line.
    QCoro::Task<void> installPackages(QStringList names);
    // True while an install started here waits for its reply.
    bool installing() const { return m_installsRunning > 0; }
    // The last line of `reply` holding more than blanks, untrimmed; none when there is none.
    static std::optional<QString> lastNonBlankLine(const QString &reply);

    // The cell the AI change sheet works on, while it exists.
    const Notebook::Cell *aiTargetCell() const;
    // "Write it": sends the target cell, the instruction and the other cells.
    void requestAIRewrite();
    // Puts the answer into the cell it was asked for (`source`: its text then).
    void applyAIRewrite(const NotebookAI::Result &result, const QUuid &id, const QString &source);

    std::optional<QUuid> expanded() const { return m_expanded; }
    void setExpanded(std::optional<QUuid> id);
    // The full-screen view went away: a changed notebook is saved at once.
    void closeExpanded();
    // The full-screen cell: the index of the expanded cell, none when it is gone.
    std::optional<qsizetype> expandedIndex() const;

    // Cell edits; each marks the notebook changed.
    void setSource(const QUuid &id, const QString &source);
    void setKind(const QUuid &id, Notebook::Cell::Kind kind);
    void clearOutput(const QUuid &id);
    void deleteCell(const QUuid &id);
    // After the cell `after`, else at the end; the new cell is put in edit mode.
    std::optional<QUuid> insertCell(Notebook::Cell::Kind kind, std::optional<QUuid> after);
    // "Use AI": a new code cell handed to the AI change sheet.
    void addCellWithAI(std::optional<QUuid> after);
    // "Ask AI to change this".
    void askAI(const QUuid &id);
    bool aiActionsEnabled() const { return !m_aiWorking && !m_runningAll && !m_writesBlocked; }
    // Puts back the source before the last AI rewrite and saves at once.
    void undoAIEdit();

    // Writes the notebook to `target`; a failure shows in the banner.
    bool save(const QString &target);
    bool saveCurrent() { return save(saveTarget()); }
    // True when nothing needed writing or the write worked.
    bool saveIfDirty();
    // Closing: saves a changed notebook; false (and the editor stays) when that failed.
    bool requestClose();
    void applicationStateChanged(Qt::ApplicationState state);

    QString saveAsName() const { return m_saveAsName; }
    // Fills the name with the current file name and asks for the dialog.
    void beginSaveAs();
    void submitSaveAs(const QString &name);

    // Runs one code cell (after the runs asked before it) and saves.
    QCoro::Task<void> runCell(qsizetype index);
    // The row's play control: runs the cell with that id when it still exists.
    void startRun(const QUuid &id);
    // Runs the listed cells in order, stopping at the first that holds an error.
    QCoro::Task<void> runAll(QList<QUuid> ids);
    // "Run all" over the code cells as they are now.
    void startRunAll();
    QCoro::Task<void> restartKernel();
    void startRestartKernel();
    void clearAllOutputs();
    // Asks the kernel to stop the cell it is running; true when it could be asked.
    bool canStop(const QUuid &id) const;
    void stop(const QUuid &id);

    // Highest execution count in the notebook plus 1; 1 when none has one.
    qint64 nextExecutionCount() const;
    static QList<QJsonObject> outputsForResult(const CellResult &result, qint64 executionCount);
    // The code editor's height in points for a source.
    static int codeCellHeight(const QString &source);

signals:
    void loadedChanged();
    // Cells were added, removed or reordered.
    void cellsChanged();
    // One cell's kind, source, outputs or count changed.
    void cellChanged(const QUuid &id);
    void dirtyChanged(bool dirty);
    void currentPathChanged();
    void autoSaveChanged(bool on);
    void backendChanged();
    void runStateChanged();
    void editingChanged();
    void bannerChanged();
    void saveAsRequested();
    void sheetStateChanged();
    void saved();
    // The run slot of this notebook became free (waiting runs take it in turn).
    void runSlotFreed();
    void installStateChanged();

private:
    Notebook::Cell *mutableCell(const QUuid &id);
    void setDirty(bool dirty);
    void scheduleAutoSave();
    void autoSaveNow();
    void setRunningAll(bool running);
    void pollLiveOutput();
    void finishLoad(Notebook::ReadResult read);
    void endRun(const QUuid &id, bool heldSlot);
    // Its arguments live in the task, so it outlives the model safely.
    static QCoro::Task<void> rewriteAndApply(QPointer<NotebookEditorModel> self, Rewrite rewrite, QUuid id,
                                             QString source, QString instruction, QStringList context);
    // The remote announcement gives way to the refusal when the stored
    // laptop turns out to have no token.
    QCoro::Task<> confirmRemoteAnnouncement();

    QString m_path;
    KernelMaker m_kernels;
    std::shared_ptr<EditorClock> m_clock;
    LivePath m_livePath;
    std::function<bool()> m_remoteAvailable;
    bool m_remoteAvailableStored = true;

    std::optional<QString> m_currentPath;
    Notebook m_notebook = Notebook::empty();
    bool m_loading = false;
    bool m_loaded = false;
    std::optional<QString> m_loadError;
    bool m_writesBlocked = false;
    bool m_dirty = false;
    bool m_autoSave = false;
    std::optional<quint64> m_autoSaveDelay;
    QString m_saveAsName;

    KernelBackend m_backend = KernelBackend::device;
    QSet<QUuid> m_running;
    bool m_runningAll = false;
    bool m_runBusy = false;
    std::optional<QUuid> m_executing;
    std::shared_ptr<NotebookKernel> m_activeKernel;
    QTimer m_livePoll;
    QString m_liveFile;
    QString m_liveShown;

    std::optional<QUuid> m_editing;
    std::optional<QString> m_banner;
    std::optional<quint64> m_bannerDelay;

    bool m_showInstall = false;
    QString m_installText;
    int m_installsRunning = 0;
    Rewrite m_rewrite;
    std::optional<QUuid> m_aiTarget;
    QString m_aiPrompt;
    bool m_aiWorking = false;
    std::optional<AIUndo> m_aiUndo;
    std::optional<QString> m_aiError;
    std::optional<QUuid> m_expanded;
};
