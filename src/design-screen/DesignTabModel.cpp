/*
 * Decides what the Design tab shows from the store's state and carries out its file actions. Store
 * signals are merged into viewChanged, after which a view asks the getters again; nothing of the
 * document is cached here. Opening or creating a screen passes through leaveDocument(), which
 * saves unsaved edits first and carries the next step as a function that is dropped if the save
 * fails or the user cancels. When a save would replace an unknown file, that step is parked in
 * m_afterReplace until confirmReplace() or cancelReplace() answers.
 */
#include "design-screen/DesignTabModel.h"

#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "design/ScreenTemplate.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecFiles.h"
#include "design/UISpecStore.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"

#include <QFuture>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

DesignTabModel::DesignTabModel(UISpecStore &store, ProjectStore &project, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_state(new SpecState(this))
{
    // No preview input survives into another document state.
    connect(&store, &UISpecStore::versionChanged, this, &DesignTabModel::resetPreviewState);
    // The listed signals share one signature, which lets a single loop variable hold each of them;
    // a signal with other arguments needs its own connect.
    for (auto changed : {&UISpecStore::modeChanged, &UISpecStore::rootChanged, &UISpecStore::titleChanged,
                         &UISpecStore::errorChanged, &UISpecStore::diagramSourceChanged,
                         &UISpecStore::selectedIDChanged, &UISpecStore::editingChanged, &UISpecStore::dirtyChanged,
                         &UISpecStore::availableSpecsChanged, &UISpecStore::currentFileChanged,
                         &UISpecStore::canUndoChanged, &UISpecStore::canRedoChanged})
        connect(&store, changed, this, &DesignTabModel::viewChanged);
    connect(&project, &ProjectStore::urlChanged, this, &DesignTabModel::followProject);
}

// --- flags ---

void DesignTabModel::setSaveError(const std::optional<QString> &error)
{
    // Emits only on a real change, as the other setters do, so a dialog that clears an already
    // cleared flag sets off no second round.
    if (assignIfChanged(m_saveError, error))
        emit saveErrorChanged();
}

void DesignTabModel::setShowSaveAs(bool show)
{
    if (assignIfChanged(m_showSaveAs, show))
        emit showSaveAsChanged();
}

void DesignTabModel::setShowNewScreen(bool show)
{
    if (assignIfChanged(m_showNewScreen, show))
        emit showNewScreenChanged();
}

void DesignTabModel::setShowLayers(bool show)
{
    if (assignIfChanged(m_showLayers, show))
        emit showLayersChanged();
}

void DesignTabModel::setScreenName(const QString &name)
{
    if (assignIfChanged(m_screenName, name))
        emit screenNameChanged();
}

// --- what the tab shows ---

DesignTabModel::Content DesignTabModel::content() const
{
    // The order is the precedence: flow mode hides even an error, and an error hides a diagram or
    // a screen that is also present.
    if (m_store.mode() == DesignMode::flow)
        return Content::flow;
    if (m_store.error())
        return Content::error;
    if (m_store.diagramSource())
        return Content::diagram;
    if (m_store.root())
        return Content::root;
    return Content::empty;
}

QString DesignTabModel::menuLabel() const
{
    return m_store.currentFile().value_or(m_store.title());
}

QList<DesignTabModel::MenuEntry> DesignTabModel::menuEntries() const
{
    QList<MenuEntry> entries;
    // Without a current file the comparison is with an empty optional, false for each path, so no
    // entry is checked.
    for (const QString &path : m_store.availableSpecs())
        entries.append({path, path == m_store.currentFile()});
    return entries;
}

bool DesignTabModel::showsDirtyDot() const
{
    return m_store.dirty();
}

bool DesignTabModel::showsModeButton() const
{
    return !m_store.diagramSource();
}

QString DesignTabModel::modeButtonText() const
{
    return m_store.mode() == DesignMode::flow ? tr("Canvas") : tr("Flow");
}

QString DesignTabModel::modeButtonSymbol() const
{
    return m_store.mode() == DesignMode::flow ? QStringLiteral("rectangle") : QStringLiteral("square.grid.2x2");
}

bool DesignTabModel::modeButtonUsesAccent() const
{
    return m_store.mode() == DesignMode::flow;
}

bool DesignTabModel::showsEditButton() const
{
    return !m_store.editing() && m_store.mode() == DesignMode::canvas && m_store.root();
}

bool DesignTabModel::showsToolbar() const
{
    return m_store.editing() && m_store.root() && m_store.mode() == DesignMode::canvas;
}

SpecNode *DesignTabModel::inspectedNode() const
{
    if (!m_store.editing() || content() != Content::root)
        return nullptr;
    return m_store.selectedNode();
}

// --- actions ---

void DesignTabModel::beginEditing()
{
    m_store.setEditing(true);
}

void DesignTabModel::endEditing()
{
    m_store.setEditing(false);
    // The selection goes too, so the next edit starts with nothing selected.
    m_store.setSelectedID(std::nullopt);
}

void DesignTabModel::toggleMode()
{
    const DesignMode next = m_store.mode() == DesignMode::flow ? DesignMode::canvas : DesignMode::flow;
    m_store.setMode(next);
    // Going to flow ends editing, so coming back to the canvas shows the screen unselected and out
    // of edit mode.
    if (next == DesignMode::flow)
        endEditing();
}

void DesignTabModel::refreshScreenList()
{
    // Each walk gets a number. If walk 1 finishes after walk 2 was started, 1 no longer equals
    // m_refreshesStarted and its list is dropped.
    const quint64 started = ++m_refreshesStarted;
    // Read here, before the worker starts, so that the walk keeps to one project.
    const QString root = currentProjectRootPath();
    QtConcurrent::run(&UISpecFiles::availableSpecs, root).then(this, [this, started](const QStringList &specs) {
        // Only the latest walk counts.
        if (started != m_refreshesStarted)
            return;
        m_store.setAvailableSpecs(specs);
        emit screenListRefreshed();
    });
}

void DesignTabModel::followProject()
{
    // A screen of the project left behind goes with it; one with unsaved
    // edits stays for the user to save or drop, nothing is written unasked.
    if (!m_store.dirty()) {
        m_store.clear();
        setSaveError(std::nullopt);
    }
    refreshScreenList();
}

void DesignTabModel::resetPreviewState()
{
    m_state->clearStrings();
    m_state->clearBools();
    m_state->setAlertMessage(std::nullopt);
}

void DesignTabModel::saveCurrent()
{
    saveThen({});
}

void DesignTabModel::promptSaveAs()
{
    setScreenName(QString());
    setShowSaveAs(true);
}

void DesignTabModel::promptNewScreen()
{
    setScreenName(QString());
    setShowNewScreen(true);
}

void DesignTabModel::confirmSaveAs()
{
    setShowSaveAs(false);
    // Another screen's file of that name is replaced only when the user says so.
    if (const auto taken = m_store.existingSaveAsTarget(m_screenName)) {
        // A copy, because m_screenName can change while the question is open.
        const QString name = m_screenName;
        m_afterReplace = [this, name] { setSaveError(m_store.saveAs(name)); };
        m_replaceSavesAs = true;
        m_replaceQuestion = taken;
        emit replaceQuestionChanged();
        return;
    }
    // The result is the error or none, so a success also clears an earlier error.
    setSaveError(m_store.saveAs(m_screenName));
}

void DesignTabModel::openScreen(const QString &path)
{
    leaveDocument([this, path] { m_store.openSpec(path); });
}

void DesignTabModel::createScreen(const ScreenTemplate *screenTemplate, const QString &name)
{
    setShowNewScreen(false);
    QString title;
    std::optional<QString> screen;
    if (screenTemplate) {
        // A template's screen falls back to the template's id: a name of two spaces gives the id,
        // " login " gives "login". A blank screen's name is passed on as typed.
        const QString trimmed = TextBlanks::trimmedSpacesAndTabs(name);
        screen = trimmed.isEmpty() ? screenTemplate->id : trimmed;
        title = screenTemplate->name;
    } else {
        screen = name;
        title = QString::fromUtf8(BlankTitle);
    }
    // The tree is made only once the old document may go.
    const QJsonObject tree = screenTemplate
                                 ? screenTemplate->root
                                 : QJsonObject{{QStringLiteral("type"), QStringLiteral("vstack")},
                                               {QStringLiteral("spacing"), BlankSpacing}};
    // Everything is captured by copy: the step may run only after a question is answered, and must
    // not depend on the template pointer.
    leaveDocument([this, tree, screen, title] { m_store.newScreen(SpecNode::fromJSON(tree), screen, title); });
}

void DesignTabModel::undo()
{
    m_store.undoRedoStep(UISpecStore::HistoryStack::undo, UISpecStore::HistoryStack::redo);
}

void DesignTabModel::redo()
{
    m_store.undoRedoStep(UISpecStore::HistoryStack::redo, UISpecStore::HistoryStack::undo);
}

void DesignTabModel::confirmReplace()
{
    if (!m_replaceQuestion)
        return;
    // The step is moved out and the question cleared before anything runs, so listeners see no
    // open question while the save is under way.
    auto then = std::move(m_afterReplace);
    m_afterReplace = {};
    m_replaceQuestion.reset();
    emit replaceQuestionChanged();
    // A Save As step does its own writing; the others need the current document saved first.
    if (std::exchange(m_replaceSavesAs, false)) {
        then();
        return;
    }
    writeThen(then);
}

void DesignTabModel::cancelReplace()
{
    if (!m_replaceQuestion)
        return;
    m_afterReplace = {};
    m_replaceSavesAs = false;
    m_replaceQuestion.reset();
    emit replaceQuestionChanged();
}

void DesignTabModel::leaveDocument(std::function<void()> then)
{
    // Without a root there is no screen to save, so the step runs at once even when the store is
    // dirty.
    if (!m_store.dirty() || !m_store.root()) {
        then();
        return;
    }
    saveThen(std::move(then));
}

void DesignTabModel::saveThen(std::function<void()> then)
{
    if (const auto unknown = m_store.unknownSaveTarget()) {
        m_afterReplace = std::move(then);
        m_replaceQuestion = unknown;
        emit replaceQuestionChanged();
        return;
    }
    writeThen(then);
}

void DesignTabModel::writeThen(const std::function<void()> &then)
{
    // A failed save ends here: the next step is not run, and the error is kept for the alert.
    if (auto error = m_store.save()) {
        setSaveError(error);
        return;
    }
    if (then)
        then();
}
