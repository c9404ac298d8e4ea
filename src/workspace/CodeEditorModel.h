#pragma once

#include "workspace/CodeLang.h"
#include "workspace/LaptopTextWriter.h"
#include "workspace/TextFile.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

// The state and operations of the code editor of one text file, without
// widgets: reads the file once as strict UTF-8, saves it atomically on demand,
// after a pause in typing (autosave) or when the app stops being active, saves
// copies under a new name in the same folder, and mirrors every save of a file
// inside the project to the laptop when the agent works there.
// A save over a file that changed on disk since it was read or written asks
// first (overwriteQuestion) instead of writing, autosave included.
class CodeEditorModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultAutosavePauseMs = 2000;

    explicit CodeEditorModel(const QString &path, QObject *parent = nullptr);
    ~CodeEditorModel() override;

    // Starts reading the file, the first time only, on a worker; loaded()
    // and loadedChanged tell when it is in. Nothing is saved before.
    void loadOnce();

    QString path() const { return m_path; }
    // The file written last, else the file opened.
    QString currentPath() const;
    QString fileName() const;
    CodeLang language() const;

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool dirty() const { return m_text != m_original; }
    bool loaded() const { return m_loaded; }
    bool readable() const { return m_readable; }
    // Why the file is not shown as text ("too large to open here", a link out
    // of the project, a FIFO ...); empty while it is readable and for bytes
    // that are no UTF-8.
    QString unreadableReason() const { return m_unreadableReason; }

    bool autoSave() const { return m_autoSave; }
    void setAutoSave(bool on);
    // Tests shorten the pause; 0 is allowed.
    void setAutosavePause(int ms);

    std::optional<QString> saveError() const { return m_saveError; }
    void clearSaveError();

    // Writes the text to `target` (the current file for the menu's "Save").
    // Returns true when written; false on a failure (saveError) or while the
    // overwrite question is open.
    bool save(const QString &target);
    bool saveCurrent() { return save(currentPath()); }
    // The answer to overwriteQuestion: write anyway, or keep the disk's file.
    void confirmOverwrite();
    void cancelOverwrite();
    bool overwritePending() const { return m_pendingOverwrite.has_value(); }

    // Leaving the active state saves at once when autosave is on.
    void applicationStateChanged(Qt::ApplicationState state);

    // True when the editor may close now; otherwise the discard question is raised.
    bool requestClose();

    QString saveAsName() const { return m_saveAsName; }
    // Fills the name with the current file name.
    void beginSaveAs();
    // Checks the name: a refused one becomes saveError, an accepted one is saved.
    void submitSaveAs(const QString &name);

    void setLaptopWriterSource(LaptopWriterSource source) { m_laptop = std::move(source); }
    // The project folder a mirrored file must lie in; defaults to the current project.
    void setProjectRootSource(std::function<QString()> source) { m_projectRoot = std::move(source); }
    // The path below the project root, or none for a file outside it (such a
    // file is not mirrored: its bare name would land in the laptop's project root).
    static std::optional<QString> laptopPath(const QString &file, const QString &root);
    // Writes a saved file's text to the laptop's copy of the open project when
    // the source has a writer now; fire-and-forget.
    static void mirrorToLaptop(const LaptopWriterSource &source, const QString &file, const QString &text);

signals:
    void textChanged();
    void dirtyChanged(bool dirty);
    void loadedChanged();
    void currentPathChanged();
    void saveErrorChanged();
    void autoSaveChanged(bool on);
    // A successful write; the opener refreshes.
    void saved();
    void discardQuestion();
    void saveAsRequested();
    // The file changed on disk since it was read or last written: ask before
    // writing over it (confirmOverwrite / cancelOverwrite).
    void overwriteQuestion(const QString &fileName);
    // A laptop write that was started has ended (for tests and logs).
    void laptopWriteFinished(const QString &relativePath, bool ok);

private:
    bool write(const QString &target);
    void finishLoad(const TextFile::Read &read);
    void restartAutosave();
    void autosaveNow();
    void setSaveError(const QString &message);
    void pushToLaptop();

    QString m_path;
    std::optional<QString> m_currentPath;
    QString m_text;
    QString m_original;
    bool m_loadStarted = false;
    bool m_loaded = false;
    bool m_readable = false; // nothing is written before the file was read
    QString m_unreadableReason;
    bool m_autoSave = false;
    std::optional<QString> m_saveError;
    QString m_saveAsName;
    TextFileStamp m_stamp;
    std::optional<QString> m_pendingOverwrite;
    QTimer m_autosaveTimer;
    LaptopWriterSource m_laptop;
    std::function<QString()> m_projectRoot;
};
