#pragma once

#include "design/DesignMode.h"
#include "design/UISpecFormat.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

class EditBurstTimer;
class SpecNode;

// The one document of the Design tab: the open screen's node tree (or the
// text of an open Mermaid diagram), its title and file, selection, edit mode,
// unsaved-changes flag, undo history and the project's list of specs and
// diagrams. The only place where spec files are opened, reloaded and written.
//
// Lives on the window's thread; every operation runs there and reads the
// project root at the moment it builds a path. Each published value signals
// when it changes.
class UISpecStore : public QObject
{
    Q_OBJECT

public:
    static constexpr auto UnreadableSpecText = UISpecFormat::UnreadableSpecText;
    static constexpr auto NothingToSaveText = "Nothing to save.";
    static constexpr auto NoScreenNameText = "Please enter a screen name.";
    static constexpr auto DiagramTargetText = "Can't save a screen over a diagram file.";
    static constexpr int UndoLimit = 50;
    // A spec file larger than this, opened on the window's thread, is read
    // and checked on a worker thread; the document changes when it is done.
    static constexpr qint64 BackgroundReadBytes = 256 * 1024;
    // Kinds that take a new element inside rather than after them.
    static const QStringList insertionContainerKinds;

    // Makes a new node each call; the caller of the store takes it.
    using NodeMaker = std::function<SpecNode *()>;

    // The program's one (AppServices) is the Design tab's document, on the window's thread.
    explicit UISpecStore(QObject *parent = nullptr);
    ~UISpecStore() override;

    DesignMode mode() const { return m_mode; }
    void setMode(DesignMode mode);
    SpecNode *root() const { return m_root; }
    QString title() const { return m_title; }
    std::optional<QString> error() const { return m_error; }
    int version() const { return m_version; }
    std::optional<QString> diagramSource() const { return m_diagramSource; }
    std::optional<QUuid> selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<QUuid> id);
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    bool dirty() const { return m_dirty; }
    std::optional<QDateTime> lastModified() const { return m_lastModified; }
    std::optional<QUrl> lastURL() const { return m_lastURL; }
    QStringList availableSpecs() const { return m_availableSpecs; }
    std::optional<QString> currentFile() const { return m_currentFile; }
    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }
    std::optional<QJsonObject> checkpoint() const { return m_checkpoint; }
    // A spec file is being read on a worker thread.
    bool loading() const { return m_pendingLoad.has_value(); }

    // Reading and opening; false when nothing was opened (`error` says why,
    // except for a spec name that finds no file).
    bool apply(const QString &text);
    // True once the file is open, or, for a large file on the window's
    // thread, once its reading has started (see loading()).
    bool load(const QUrl &url);
    // The spec file read and checked: what opening it would show; any thread.
    static UISpecFormat::ShowableDocument readShowable(const QUrl &url);
    // Opens what readShowable gave for `url`; false (and `error` says why)
    // when it holds no document.
    bool showRead(const QUrl &url, const UISpecFormat::ShowableDocument &read);
    bool loadDiagram(const QUrl &url);
    // A spec or diagram by name or project-relative path; only files that,
    // with links resolved, lie inside the project.
    bool openSpec(const QString &path);
    // Reads the file again when it is newer than what the store holds (or
    // when the store holds no date); the open document is replaced.
    bool reloadIfChanged(const QUrl &url);
    bool reloadDiagramIfChanged(const QUrl &url);

    // Writing: none on success, else the text to show.
    std::optional<QString> write(const SpecNode &root, const QUrl &url);
    std::optional<QString> save();
    std::optional<QString> saveAs(const QString &name);
    // The project-relative path of an existing file that save() would
    // replace although this document neither read nor wrote it (the file of
    // a new screen's name, or design/ui.json of an unnamed one); none else.
    std::optional<QString> unknownSaveTarget() const;
    // The same for saveAs(name): an existing file of that name other than
    // the one this document was read from or last written to.
    std::optional<QString> existingSaveAsTarget(const QString &name) const;

    // An unsaved screen from a tree (the store takes it): titled by the
    // trimmed name, else `title`; saved later to design/<name>.json.
    void newScreen(SpecNode *root, const std::optional<QString> &name, const QString &title);
    void clear();
    void refreshAvailableSpecs(const QString &projectFolder);
    // A list walked elsewhere (UISpecFiles::availableSpecs).
    void setAvailableSpecs(const QStringList &specs);
    void resetHistory();

    // Editing the open tree. Each operation that changes it sets the
    // selection and reports the edit; one that finds nothing to do changes
    // nothing.
    void appendNode(const NodeMaker &make, SpecNode *container);
    // After the selection, inside it when it is a container, or at the end.
    void addNode(const NodeMaker &make);
    void duplicateNode(const QUuid &id);
    void deleteNode(const QUuid &id);
    bool canMoveNode(const QUuid &id, int offset) const;
    // Swaps the node with its sibling `offset` places away.
    void moveNode(const QUuid &id, int offset);
    SpecNode *selectedNode() const;
    static SpecNode *findNode(const QUuid &id, SpecNode *node);
    // The node's parent and its place there; none for the root.
    static std::optional<std::pair<SpecNode *, int>> findParent(const QUuid &id, SpecNode *node);

    // History. Every change to a node of the open tree is reported here;
    // edits less than the burst interval apart make one undo step.
    void noteEdit();
    void restoreSnapshot(const QJsonObject &snapshot);
    void undo();
    void redo();
    enum class HistoryStack { undo, redo };
    // One step: the newest snapshot of `from` becomes the document, the
    // document as it stands goes onto `to`; nothing when `from` is empty.
    void undoRedoStep(HistoryStack from, HistoryStack to);
    const QList<QJsonObject> &undoStack() const { return m_undoStack; }
    const QList<QJsonObject> &redoStack() const { return m_redoStack; }
    bool editBurstPending() const;
    EditBurstTimer &editBurstTimer() const { return *m_burstTimer; }

signals:
    void modeChanged();
    void rootChanged();
    void titleChanged();
    void errorChanged();
    void versionChanged();
    void diagramSourceChanged();
    void selectedIDChanged();
    void editingChanged();
    void dirtyChanged();
    void availableSpecsChanged();
    void currentFileChanged();
    void canUndoChanged();
    void canRedoChanged();
    void loadingChanged();

private:
    void setRoot(SpecNode *root);
    void setTitle(const QString &title);
    void setError(const std::optional<QString> &error);
    void setDiagramSource(const std::optional<QString> &source);
    void setDirty(bool dirty);
    void setCurrentFile(const std::optional<QString> &file);
    void raiseVersion();
    // lastURL, else design/ui.json in the project.
    QUrl saveTarget() const;
    // lastURL, currentFile and lastModified of a file just read.
    void recordFile(const QUrl &url);
    static ProjectFileReader::TextResult readSpec(const QUrl &url);
    // "Could not read <name>.", with the reason when it is more than a plain failure.
    static QString readFailure(const QUrl &url, const ProjectFileReader::TextResult &read);
    bool readFile(const QUrl &url, QString &text);
    void showDocument(const UISpecFormat::Document &document);
    void loadInBackground(const QUrl &url);
    // Any other change of the document drops a reading still under way.
    void cancelPendingLoad();
    void endEditBurst();
    void stopEditBurst();
    void setStacks(QList<QJsonObject> undo, QList<QJsonObject> redo);

    DesignMode m_mode = DesignMode::canvas;
    SpecNode *m_root = nullptr;
    QString m_title;
    std::optional<QString> m_error;
    int m_version = 0;
    std::optional<QString> m_diagramSource;
    std::optional<QUuid> m_selectedID;
    bool m_editing = false;
    bool m_dirty = false;
    std::optional<QDateTime> m_lastModified;
    std::optional<QUrl> m_lastURL;
    // lastURL was read or written by this document (not only named).
    bool m_lastURLKnown = false;
    QStringList m_availableSpecs;
    std::optional<QString> m_currentFile;
    QList<QJsonObject> m_undoStack;
    QList<QJsonObject> m_redoStack;
    std::optional<QJsonObject> m_checkpoint;
    EditBurstTimer *m_burstTimer;
    quint64 m_loadsStarted = 0;
    std::optional<quint64> m_pendingLoad;
};
