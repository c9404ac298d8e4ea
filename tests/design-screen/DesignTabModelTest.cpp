/*
 * Drives a DesignTabModel over a real UISpecStore and a temporary project, and checks the state
 * that the tab's header, menu, prompts and alerts are drawn from. Tests act on the model or
 * directly on the store, since both work on the same open screen, and compare the outcome in the
 * model, the store and the files. Saving under a name is a sequence: prompt, set the name,
 * confirm, and then answer the replace question if another file is in the way. The screen list is
 * refreshed asynchronously and has to be waited for, while other results are checked as soon as
 * the call returns.
 */
#include "design-screen/DesignTabModel.h"
#include "design/EditBurstTimer.h"
#include "design/ScreenTemplate.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using vantle::test::TempProject;

namespace {

using Content = DesignTabModel::Content;

// Builds a small but complete screen file: a title and a vstack root with one text child. The
// child matters to tests that select the first child of the root.
QByteArray screenFile(const QString &title, const QString &text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("title"), title},
                                     {QStringLiteral("root"),
                                      QJsonObject{{QStringLiteral("type"), QStringLiteral("vstack")},
                                                  {QStringLiteral("children"),
                                                   QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                                          {QStringLiteral("text"), text}}}}}}})
        .toJson();
}

const ScreenTemplate &templateNamed(const QString &id)
{
    for (const ScreenTemplate &entry : ScreenTemplate::all()) {
        if (entry.id == id)
            return entry;
    }
    // Throws instead of falling back to something else, so a template missing from the catalogue
    // fails the test at once and is not confused with a blank screen.
    throw std::runtime_error("no such template");
}

class DesignTabModelTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    // Gives just the root tree of a saved file, so that it can be compared with
    // store.root()->toJSON() whatever else the file holds. Text that is not JSON ends up as an
    // empty object, which matches no real tree.
    QJsonObject savedRoot(const QString &relative) const
    {
        return QJsonDocument::fromJson(project.read(relative)).object().value(QStringLiteral("root")).toObject();
    }

    TempProject project;
    UISpecStore store;
    // Declared last because it is built from store and projectStore: both exist before it and are
    // still there when it is destroyed.
    DesignTabModel model{store, projectStore};
};

TEST_F(DesignTabModelTest, ContentFollowsModeErrorDiagramAndRootInThatOrder)
{
    project.write(QStringLiteral("design/a.json"), screenFile(QStringLiteral("A"), QStringLiteral("hi")));
    project.write(QStringLiteral("design/map.mmd"), "graph TD; A-->B");
    EXPECT_EQ(model.content(), Content::empty);
    // The first of the states that compete for the content. From here on, each step adds a
    // stronger reason or takes one away, and content() has to follow.
    ASSERT_TRUE(store.openSpec(QStringLiteral("design/a.json")));
    EXPECT_EQ(model.content(), Content::root);
    store.apply(QStringLiteral("not a spec")); // sets the error, keeps the screen
    EXPECT_EQ(model.content(), Content::error);
    model.toggleMode();
    EXPECT_EQ(model.content(), Content::flow); // the map whatever else holds
    model.toggleMode();
    // The earlier error must be gone after a successful open, since an error would hide the
    // diagram as the last step shows.
    ASSERT_TRUE(store.openSpec(QStringLiteral("design/map.mmd")));
    EXPECT_EQ(model.content(), Content::diagram);
    store.apply(QStringLiteral("not a spec"));
    EXPECT_EQ(model.content(), Content::error); // an error hides the diagram too
}

TEST_F(DesignTabModelTest, HeaderButtonsFollowTheStore)
{
    // root, editing, flow and diagram say how the store is set up, and the remaining fields say
    // what the header must show then. In the row "editing a screen", for instance, the edit button
    // gives way to the toolbar.
    struct Case
    {
        const char *what;
        bool root, editing, flow, diagram;
        bool modeButton, accent, editButton, toolbar;
        const char *modeText;
    };
    // The mode button is missing only for a diagram. The edit button needs a screen that is on the
    // canvas and not yet being edited.
    const Case cases[] = {
        {"nothing open", false, false, false, false, true, false, false, false, "Flow"},
        {"a screen", true, false, false, false, true, false, true, false, "Flow"},
        {"editing a screen", true, true, false, false, true, false, false, true, "Flow"},
        {"flow mode", true, false, true, false, true, true, false, false, "Canvas"},
        {"a diagram", false, false, false, true, false, false, false, false, "Flow"},
    };
    project.write(QStringLiteral("design/map.mmd"), "graph TD; A-->B");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one store, so the screen and the mode of the row before are taken away
        // first.
        store.clear();
        store.setMode(DesignMode::canvas);
        if (c.diagram) {
            ASSERT_TRUE(store.openSpec(QStringLiteral("design/map.mmd")));
        }
        if (c.root) {
            // apply() takes the text directly, so this screen is open without belonging to any
            // file.
            ASSERT_TRUE(store.apply(QString::fromUtf8(screenFile(QStringLiteral("S"), QStringLiteral("x")))));
        }
        store.setEditing(c.editing);
        store.setMode(c.flow ? DesignMode::flow : DesignMode::canvas);
        EXPECT_EQ(model.showsModeButton(), c.modeButton);
        // The button names the mode that a click leads to and not the present one: it reads
        // "Canvas" while the flow is shown.
        EXPECT_EQ(model.modeButtonText(), QString::fromLatin1(c.modeText));
        EXPECT_EQ(model.modeButtonSymbol(), c.flow ? QStringLiteral("rectangle") : QStringLiteral("square.grid.2x2"));
        EXPECT_EQ(model.modeButtonUsesAccent(), c.accent);
        EXPECT_EQ(model.showsEditButton(), c.editButton);
        EXPECT_EQ(model.showsToolbar(), c.toolbar);
    }
}

TEST_F(DesignTabModelTest, FlowEndsEditingAndBackToCanvasLeavesItOff)
{
    ASSERT_TRUE(store.apply(QString::fromUtf8(screenFile(QStringLiteral("S"), QStringLiteral("x")))));
    model.beginEditing();
    // The root itself can be selected and inspected, not just its children.
    store.setSelectedID(store.root()->id());
    EXPECT_EQ(model.inspectedNode(), store.root());
    // One switch to the flow has three effects at once: editing stops, the selection is dropped,
    // and so there is no node left to inspect.
    model.toggleMode();
    EXPECT_FALSE(store.editing());
    EXPECT_FALSE(store.selectedID());
    EXPECT_EQ(model.inspectedNode(), nullptr);
    // Coming back restores neither the editing nor the selection. The edit button is offered again
    // instead.
    model.toggleMode();
    EXPECT_EQ(store.mode(), DesignMode::canvas);
    EXPECT_FALSE(store.editing());
    EXPECT_TRUE(model.showsEditButton());
    model.beginEditing();
    EXPECT_EQ(model.inspectedNode(), nullptr); // nothing selected yet
    // Selects a node once more so that endEditing() has something to clear. Leaving the edit mode
    // drops the selection just as the flow does.
    store.setSelectedID(store.root()->children().first()->id());
    model.endEditing();
    EXPECT_FALSE(store.editing());
    EXPECT_FALSE(store.selectedID());
}

TEST_F(DesignTabModelTest, MenuListsScreensWithTheCurrentOneChecked)
{
    EXPECT_EQ(model.menuLabel(), QStringLiteral("Design"));
    // Connected before the first refresh, so its signal cannot be missed. The spy keeps counting,
    // which is why the second wait below is for a count of 2.
    QSignalSpy refreshed(&model, &DesignTabModel::screenListRefreshed);
    model.refreshScreenList();
    // The 30 seconds are an upper limit for a slow machine; the wait ends as soon as the signal
    // has come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed.count() == 1; }, 30000));
    EXPECT_TRUE(model.menuEntries().isEmpty()); // only "New screen…"

    // b is written before a, so the expected order cannot come from the order in which the files
    // were made.
    project.write(QStringLiteral("design/b.json"), screenFile(QStringLiteral("B"), QStringLiteral("b")));
    project.write(QStringLiteral("design/a.json"), screenFile(QStringLiteral("A"), QStringLiteral("a")));
    project.write(QStringLiteral("flows/map.mmd"), "graph TD; A-->B");
    model.refreshScreenList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed.count() == 2; }, 30000));
    // Opened after the refresh: the check mark follows the store's current file without the list
    // being read again.
    ASSERT_TRUE(store.openSpec(QStringLiteral("design/b.json")));
    using Entry = DesignTabModel::MenuEntry;
    const QList<Entry> expected{{QStringLiteral("design/a.json"), false},
                                {QStringLiteral("design/b.json"), true},
                                {QStringLiteral("flows/map.mmd"), false}};
    EXPECT_EQ(model.menuEntries(), expected);
    // With a file behind the screen the label is its path, although the screen also has the title
    // "B".
    EXPECT_EQ(model.menuLabel(), QStringLiteral("design/b.json"));
}

TEST_F(DesignTabModelTest, AVersionBumpClearsThePreviewValuesAndAlert)
{
    // A reference to the model's own state, kept across the apply() below. The values must be
    // cleared inside this same object.
    SpecState &state = model.state();
    state.setString(QStringLiteral("field"), QStringLiteral("typed"));
    state.setBool(QStringLiteral("on"), true);
    state.setAlertMessage(QStringLiteral("Tapped"));
    // A new screen raises the version, and what was typed or switched in the preview of the old
    // one must not carry over.
    ASSERT_TRUE(store.apply(QString::fromUtf8(screenFile(QStringLiteral("S"), QStringLiteral("x")))));
    EXPECT_TRUE(state.strings().isEmpty());
    EXPECT_TRUE(state.bools().isEmpty());
    EXPECT_FALSE(state.alertMessage());
}

TEST_F(DesignTabModelTest, SaveAsNamesTheFile)
{
    struct Case
    {
        const char *typed, *file, *title;
    };
    // The typed name is trimmed and loses one ".json" at its end, in lower case only. The title is
    // what remains, and the file name gets ".json" again with "/" turned into "-". So
    // "login.json.json" gives the title "login.json" and the file design/login.json.json, and
    // "Home.JSON" keeps its ending and gets a second one.
    const Case cases[] = {
        {"login.json", "design/login.json", "login"},
        {"  auth/login\t", "design/auth-login.json", "auth/login"},
        {"Home.JSON", "design/Home.JSON.json", "Home.JSON"},
        {"login.json.json", "design/login.json.json", "login.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Each row starts from a fresh, unnamed screen. The one before has been saved by then, so
        // nothing of it is left to be written here.
        model.createScreen(nullptr, QString());
        ASSERT_EQ(store.title(), QStringLiteral("Untitled"));
        model.promptSaveAs();
        EXPECT_TRUE(model.showSaveAs());
        // The prompt starts empty every time, also after an earlier row has typed a name.
        EXPECT_TRUE(model.screenName().isEmpty());
        model.setScreenName(QString::fromUtf8(c.typed));
        model.confirmSaveAs();
        EXPECT_FALSE(model.showSaveAs());
        EXPECT_FALSE(model.saveError());
        EXPECT_TRUE(project.exists(QString::fromUtf8(c.file)));
        EXPECT_EQ(store.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(store.currentFile(), QString::fromUtf8(c.file));
        EXPECT_FALSE(store.dirty());
        // The new file is in the store's list straight away, without a refresh being asked for.
        EXPECT_TRUE(store.availableSpecs().contains(QString::fromUtf8(c.file)));
    }
}

TEST_F(DesignTabModelTest, SaveAsAsksBeforeReplacingAnotherScreensFile)
{
    const QByteArray old = screenFile(QStringLiteral("Old"), QStringLiteral("old"));
    project.write(QStringLiteral("design/login.json"), old);
    // A screen made from a template that has nothing to do with the existing login.json, so saving
    // it as "login" would overwrite someone else's work.
    model.createScreen(&templateNamed(QStringLiteral("signup")), QString());
    model.promptSaveAs();
    model.setScreenName(QStringLiteral("login"));
    // Confirming the name is not enough here: the model stores the path as a question and leaves
    // the file alone until it is answered.
    model.confirmSaveAs();
    EXPECT_EQ(model.replaceQuestion(), QStringLiteral("design/login.json"));
    EXPECT_EQ(project.read(QStringLiteral("design/login.json")), old) << "nothing written before the answer";

    model.cancelReplace();
    EXPECT_FALSE(model.replaceQuestion());
    EXPECT_EQ(project.read(QStringLiteral("design/login.json")), old);

    // Cancelling ended the whole attempt, so the name has to be given again before the question
    // can be confirmed.
    model.promptSaveAs();
    model.setScreenName(QStringLiteral("login"));
    model.confirmSaveAs();
    model.confirmReplace();
    EXPECT_FALSE(model.replaceQuestion());
    EXPECT_FALSE(model.saveError());
    // Compares the trees and not the bytes, so the layout of the JSON text does not matter.
    EXPECT_EQ(savedRoot(QStringLiteral("design/login.json")), store.root()->toJSON());

    // Its own file again is no question.
    model.promptSaveAs();
    model.setScreenName(QStringLiteral("login"));
    model.confirmSaveAs();
    EXPECT_FALSE(model.replaceQuestion());
    EXPECT_FALSE(model.saveError());
}

TEST_F(DesignTabModelTest, SaveAsFailuresShowTheSaveFailedAlert)
{
    // Counts changes of the error and not failures, so clearing it counts as well.
    QSignalSpy shown(&model, &DesignTabModel::saveErrorChanged);
    // No screen is open yet. The name is a good one, so the message can only be about the missing
    // screen.
    model.promptSaveAs();
    model.setScreenName(QStringLiteral("x"));
    model.confirmSaveAs();
    EXPECT_EQ(model.saveError(), QStringLiteral("Nothing to save."));
    // Clears the first message, so the next failure is a change from none to an error again.
    model.setSaveError(std::nullopt);
    model.createScreen(nullptr, QString());
    model.promptSaveAs();
    // A space, a tab and a space are nothing once trimmed, and count as no name. The prompt closes
    // all the same and the alert takes over.
    model.setScreenName(QStringLiteral(" \t "));
    model.confirmSaveAs();
    EXPECT_FALSE(model.showSaveAs());
    EXPECT_EQ(model.saveError(), QStringLiteral("Please enter a screen name."));
    // Saving the unnamed screen directly needs no typed name, and it must not add a fourth change.
    model.saveCurrent();
    EXPECT_EQ(shown.count(), 3); // shown, cleared, shown
}

TEST_F(DesignTabModelTest, NewScreensTakeTheirNames)
{
    struct Case
    {
        const char *templateId; // empty: Blank
        const char *typed;
        const char *title;
        const char *file; // empty: none
    };
    // A typed name wins over the template's id, and the id serves when nothing is typed. Only a
    // blank screen without a name has no file. "inbox/today" keeps its slash in the title, while
    // the file becomes design/inbox-today.json.
    const Case cases[] = {
        {"login", "", "login", "design/login.json"},
        {"login", "  welcome\t", "welcome", "design/welcome.json"},
        {"list", "inbox/today", "inbox/today", "design/inbox-today.json"},
        {"", "", "Untitled", ""},
        {"", "  home ", "home", "design/home.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.templateId) + "/" + c.typed);
        // A dirty screen left open would be saved by the next createScreen(). The unnamed row
        // would then write design/ui.json and break the last check of the row after it.
        store.clear();
        // A null pointer is how the model is asked for a blank screen.
        const ScreenTemplate *chosen = *c.templateId ? &templateNamed(QString::fromLatin1(c.templateId)) : nullptr;
        model.promptNewScreen();
        EXPECT_TRUE(model.showNewScreen());
        model.createScreen(chosen, QString::fromUtf8(c.typed));
        EXPECT_FALSE(model.showNewScreen());
        ASSERT_TRUE(store.root());
        EXPECT_EQ(store.title(), QString::fromUtf8(c.title));
        // Turns "no file" into an empty string, so it can be compared with the empty entry in the
        // table.
        EXPECT_EQ(store.currentFile().value_or(QString()), QString::fromUtf8(c.file));
        EXPECT_TRUE(store.editing());
        // A new screen counts as unsaved from the start, even when its file name is already
        // settled.
        EXPECT_TRUE(store.dirty());
        EXPECT_TRUE(model.showsDirtyDot());
        // The root is selected at once, so the inspector has a node to show without a click.
        EXPECT_EQ(store.selectedID(), store.root()->id());
        EXPECT_EQ(store.mode(), DesignMode::canvas);
        if (chosen) {
            // The template is parsed into a tree of its own, so both sides have gone through the
            // same reading and writing. fromJSON hands over a new node, which the unique_ptr
            // deletes.
            const std::unique_ptr<SpecNode> fresh(SpecNode::fromJSON(chosen->root));
            EXPECT_EQ(store.root()->toJSON(), fresh->toJSON());
        } else {
            EXPECT_EQ(store.root()->toJSON(), (QJsonObject{{QStringLiteral("type"), QStringLiteral("vstack")},
                                                           {QStringLiteral("spacing"), 12}}));
        }
        EXPECT_FALSE(project.exists(QStringLiteral("design/ui.json")));
    }
}

TEST_F(DesignTabModelTest, ABlankScreenSavesToUiJsonAndASecondOneAsksFirst)
{
    model.createScreen(nullptr, QString());
    // A screen without a name is saved to design/ui.json. Nothing is there yet, so there is no
    // question.
    model.saveCurrent();
    EXPECT_FALSE(model.saveError());
    EXPECT_FALSE(model.replaceQuestion());
    EXPECT_FALSE(store.dirty());
    const QByteArray first = project.read(QStringLiteral("design/ui.json"));
    ASSERT_FALSE(first.isEmpty());
    model.saveCurrent(); // its own file now: no question
    EXPECT_FALSE(model.replaceQuestion());

    // The second blank screen knows nothing of the first one's file. For it, design/ui.json is a
    // file that belongs to another screen.
    model.createScreen(nullptr, QString());
    model.saveCurrent();
    ASSERT_EQ(model.replaceQuestion(), QStringLiteral("design/ui.json"));
    EXPECT_EQ(project.read(QStringLiteral("design/ui.json")), first);
    model.cancelReplace();
    EXPECT_FALSE(model.replaceQuestion());
    // Cancelling loses nothing: the edits stay unsaved, and the next save asks the same question
    // again.
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(project.read(QStringLiteral("design/ui.json")), first);
    model.saveCurrent();
    model.confirmReplace();
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(savedRoot(QStringLiteral("design/ui.json")), store.root()->toJSON());
}

TEST_F(DesignTabModelTest, ANamedNewScreenAsksBeforeReplacingAFileOfThatName)
{
    project.write(QStringLiteral("design/login.json"), screenFile(QStringLiteral("Mine"), QStringLiteral("keep me")));
    const QByteArray mine = project.read(QStringLiteral("design/login.json"));
    // The template's id makes design/login.json the file of this screen, but having the name is
    // not the same as having opened or saved that file, so the save still has to ask.
    model.createScreen(&templateNamed(QStringLiteral("login")), QString());
    model.saveCurrent();
    ASSERT_EQ(model.replaceQuestion(), QStringLiteral("design/login.json"));
    model.cancelReplace();
    EXPECT_EQ(project.read(QStringLiteral("design/login.json")), mine);
    model.saveCurrent();
    model.confirmReplace();
    EXPECT_NE(project.read(QStringLiteral("design/login.json")), mine);
    EXPECT_FALSE(store.dirty());
}

TEST_F(DesignTabModelTest, OpeningAnotherScreenSavesUnsavedEditsFirst)
{
    project.write(QStringLiteral("design/other.json"), screenFile(QStringLiteral("Other"), QStringLiteral("o")));
    model.createScreen(&templateNamed(QStringLiteral("login")), QStringLiteral("home"));
    // Taken before the switch, because the store's root belongs to the other screen afterwards.
    const QJsonObject edited = store.root()->toJSON();
    // Nothing exists at design/home.json, so the automatic save goes through without a question
    // and the other screen opens in the same call.
    model.openScreen(QStringLiteral("design/other.json"));
    EXPECT_EQ(savedRoot(QStringLiteral("design/home.json")), edited);
    EXPECT_EQ(store.title(), QStringLiteral("Other"));
    EXPECT_EQ(store.currentFile(), QStringLiteral("design/other.json"));
    EXPECT_FALSE(model.saveError());

    // Unnamed: the auto-save goes to design/ui.json.
    model.createScreen(nullptr, QString());
    model.openScreen(QStringLiteral("design/other.json"));
    EXPECT_TRUE(project.exists(QStringLiteral("design/ui.json")));
    EXPECT_EQ(store.title(), QStringLiteral("Other"));
}

TEST_F(DesignTabModelTest, AFailedAutoSaveKeepsTheScreenOpenAndSaysSo)
{
    project.write(QStringLiteral("screens/other.json"), screenFile(QStringLiteral("Other"), QStringLiteral("o")));
    // A plain file named design stops design/home.json from being written. The screen to be opened
    // lies in another folder, so it is the save that fails and not the opening.
    project.write(QStringLiteral("design"), "a file where the folder should be");
    model.createScreen(&templateNamed(QStringLiteral("login")), QStringLiteral("home"));
    // Kept to compare the pointer: the same node must still be the root, not an equal tree built
    // anew.
    SpecNode *home = store.root();

    model.openScreen(QStringLiteral("screens/other.json"));
    ASSERT_TRUE(model.saveError());
    EXPECT_FALSE(model.saveError()->isEmpty());
    EXPECT_EQ(store.root(), home);
    EXPECT_EQ(store.title(), QStringLiteral("home"));
    EXPECT_TRUE(store.dirty());

    // Clears the first error, so the one expected below must come from createScreen().
    model.setSaveError(std::nullopt);
    // Making a new screen saves the open one first as well, and gives up in the same way if that
    // fails.
    model.createScreen(&templateNamed(QStringLiteral("list")), QString());
    EXPECT_TRUE(model.saveError());
    EXPECT_EQ(store.root(), home);
    EXPECT_TRUE(store.dirty());
}

TEST_F(DesignTabModelTest, OpeningWithoutUnsavedEditsWritesNothing)
{
    project.write(QStringLiteral("design/a.json"), screenFile(QStringLiteral("A"), QStringLiteral("a")));
    project.write(QStringLiteral("design/b.json"), screenFile(QStringLiteral("B"), QStringLiteral("b")));
    ASSERT_TRUE(store.openSpec(QStringLiteral("design/a.json")));
    // The bytes before the switch. An open screen without edits must be left exactly as it is on
    // disk.
    const QByteArray a = project.read(QStringLiteral("design/a.json"));
    model.openScreen(QStringLiteral("design/b.json"));
    EXPECT_EQ(store.title(), QStringLiteral("B"));
    EXPECT_EQ(project.read(QStringLiteral("design/a.json")), a);
    model.openScreen(QStringLiteral("design/gone.json")); // no file: nothing changes
    EXPECT_EQ(store.title(), QStringLiteral("B"));
    EXPECT_FALSE(store.error());
}

// Makes a detached text node for the functions passed to addNode(). It is created with new and has
// no owner yet, so whoever receives it must take it over.
SpecNode *textNode(const QString &text)
{
    return new SpecNode(QStringLiteral("text"), QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                            {QStringLiteral("text"), text}});
}

TEST_F(DesignTabModelTest, UndoWithinTheGroupingTimeThenRedoBringsTheEditBack)
{
    model.createScreen(nullptr, QString());
    store.addNode([] { return textNode(QStringLiteral("one")); });
    // Ends the grouping time without waiting for it. Otherwise both additions could fall into one
    // undo step, and undo would take away "one" as well.
    store.editBurstTimer().expireNow(); // the first edit settles
    const QJsonObject settled = store.root()->toJSON();
    store.addNode([] { return textNode(QStringLiteral("two")); });
    ASSERT_TRUE(store.editBurstPending()); // still inside the grouping time
    const QJsonObject edited = store.root()->toJSON();
    // Some preview text, so that the clearing by the undo step can be seen below.
    model.state().setString(QStringLiteral("field"), QStringLiteral("typed"));

    // The second edit has not settled yet, so undo must first close it as a step of its own. Only
    // then can it go back to the tree with "one" and still have the tree with both for redo.
    model.undo();
    EXPECT_FALSE(store.editBurstPending());
    EXPECT_EQ(store.root()->toJSON(), settled);
    EXPECT_TRUE(store.canRedo());
    EXPECT_TRUE(model.state().strings().isEmpty()); // the step bumps the version
    EXPECT_FALSE(store.selectedID());
    EXPECT_TRUE(store.dirty());
    model.redo();
    EXPECT_EQ(store.root()->toJSON(), edited);
    EXPECT_FALSE(store.canRedo());
    model.redo(); // an empty stack: nothing happens
    EXPECT_EQ(store.root()->toJSON(), edited);
}

} // namespace
