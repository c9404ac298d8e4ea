/*
 * Runs the Design tab as a whole: the screen menu, the diagram and flow views, the template
 * picker, saving with its replace question, the canvas size, a change of project and the login
 * template. The tests drive the view and its model, then compare three things: what the view
 * shows, what the shared spec store holds and which files the project has. Lists, sheets and web
 * content arrive later and are waited for, while opening, saving and choosing a template are
 * checked straight after the call. Steps within a test build on each other, so their order
 * matters.
 */
#include "app/ContentView.h"
#include "app/DesignInAppTest.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/MainWindowModel.h"
#include "chrome/Transition.h"
#include "design-screen/SpecButton.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/DesignAlerts.h"
#include "design-screen/DesignView.h"
#include "design-screen/TemplatePickerSheet.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "project/ProjectStore.h"
#include "render/MermaidView.h"
#include "render/RenderTestSupport.h"
#include "support/TempProject.h"
#include "support/Screenshot.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Puts both strings into the JSON as they are, without escaping, so they must not contain quotes
// or backslashes.
QByteArray screenFile(const char *title, const char *text)
{
    return QByteArray("{\"title\": \"") + title + "\", \"root\": {\"type\": \"vstack\", \"children\": "
                                                  "[{\"type\": \"text\", \"text\": \"" + text + "\"}]}}";
}

// The Design tab of the whole program on a project with two screens and a diagram.
class DesignTabInApp : public DesignInAppTest
{
protected:
    void SetUp() override
    {
        DesignInAppTest::SetUp();
        project.write(u"design/home.json"_qs, screenFile("Home", "Welcome home"));
        project.write(u"design/settings.json"_qs, screenFile("Settings", "All the settings"));
        project.write(u"design/flow.mmd"_qs, "graph TD; Home-->Settings");
    }

    // Finds an entry by its exact text, or gives null. Emitting aboutToShow() lets the menu bring
    // its entries up to date without popping up, so call this again for each use rather than
    // keeping an action across changes.
    QAction *menuEntry(DesignView &view, const QString &text)
    {
        view.screenMenu()->aboutToShow();
        for (QAction *action : view.screenMenu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // The window, or a sheet of its own, in a dark and a light theme once its animations are over.
    void shots(const QString &name, QWidget *sheet = nullptr)
    {
        QWidget *shown = sheet ? sheet : window;
        auto *view = window->findChild<DesignView *>();
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            // A QPointer, because the old renderer may be deleted by the theme switch; it then
            // turns null, which also ends the wait below.
            QPointer<SpecRenderer> before = view->renderer();
            // Asked before the switch. If the theme is already the wanted one, nothing is rebuilt,
            // and waiting for a new renderer would run into the timeout.
            const bool changes = app->theme().theme() != theme;
            app->theme().setTheme(theme);
            // A new theme builds the screen anew.
            EXPECT_TRUE(waitUntil([&] { return !changes || !before || view->renderer() != before; }, 30000));
            EXPECT_TRUE(waitUntil([&] { return !moving(*shown); }, 30000));
            QCoreApplication::processEvents();
            EXPECT_TRUE(saveScreenshot(*shown, u"design-tab-"_qs + name + u'-' + rawValue(theme)));
        }
    }
};

TEST_F(DesignTabInApp, screens_diagram_flow_and_new_blank_screens)
{
    DesignView *view = openDesignTab();
    ASSERT_NE(view, nullptr);
    UISpecStore &store = designSpecs();
    // Two screens and the diagram: .mmd files are listed along with the .json ones.
    ASSERT_TRUE(waitUntil([&] { return store.availableSpecs().size() == 3; }, 30000));
    EXPECT_EQ(view->currentContent(), view->emptyState());
    shots(u"empty"_qs);

    // The menu lists them and opens one.
    ASSERT_NE(menuEntry(*view, u"design/settings.json"_qs), nullptr);
    ASSERT_NE(menuEntry(*view, u"design/flow.mmd"_qs), nullptr);
    QAction *home = menuEntry(*view, u"design/home.json"_qs);
    ASSERT_NE(home, nullptr);
    home->trigger();
    // Checked without a wait, so opening from the menu has to switch the content within trigger().
    EXPECT_EQ(view->currentContent(), view->canvasPage());
    EXPECT_EQ(view->screenMenuButton()->text(), u"design/home.json"_qs);

    // The diagram fills the content without the mode button.
    menuEntry(*view, u"design/flow.mmd"_qs)->trigger();
    ASSERT_TRUE(store.diagramSource());
    EXPECT_EQ(view->currentContent()->objectName(), u"designDiagram"_qs);
    EXPECT_NE(view->mermaidView(), nullptr);
    EXPECT_FALSE(view->modeButton()->isVisible());

    // Flow shows the map.
    menuEntry(*view, u"design/home.json"_qs)->trigger();
    view->modeButton()->click();
    EXPECT_EQ(view->currentContent(), view->flowView());
    view->modeButton()->click();

    // New screen → Blank: editing with the orange dot; Save writes design/ui.json.
    menuEntry(*view, QString::fromUtf8(DesignTabModel::NewScreenText))->trigger();
    TemplatePickerSheet *picker = view->alerts().picker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }, 30000));
    shots(u"picker"_qs, picker);
    picker->findChild<QAbstractButton *>(u"template:blank"_qs)->click();
    EXPECT_TRUE(store.editing());
    EXPECT_TRUE(view->dirtyDot()->isVisible());
    // The toolbar's actions are used once it is visible, though the screen itself is already in
    // editing.
    ASSERT_TRUE(waitUntil([&] { return view->toolbar()->isVisible(); }, 30000));
    view->toolbarActions().onSave();
    EXPECT_FALSE(view->model().saveError());
    EXPECT_TRUE(project.exists(u"design/ui.json"_qs));
    EXPECT_FALSE(view->dirtyDot()->isVisible());

    // A second blank screen's Save asks first.
    view->model().promptNewScreen();
    ASSERT_NE(view->alerts().picker(), nullptr);
    view->alerts().picker()->findChild<QAbstractButton *>(u"template:blank"_qs)->click();
    // The extra text makes the second screen differ from the first; without it the later
    // comparison of file contents could not tell whether the replacement was written.
    view->toolbarActions().onAdd([] {
        return new SpecNode(u"text"_qs, QJsonObject{{u"type"_qs, u"text"_qs}, {u"text"_qs, u"Second"_qs}});
    });
    // Taken before Save as the reference: the file must still equal it while the question is open,
    // and must differ after Replace.
    const QByteArray first = project.read(u"design/ui.json"_qs);
    view->toolbarActions().onSave();
    QMessageBox *question = view->alerts().replaceQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(project.read(u"design/ui.json"_qs), first);
    // Cancel writes nothing and leaves the screen unsaved, which the next step relies on.
    question->button(QMessageBox::Cancel)->click();

    // Opening the other screen while dirty saves first (after the question).
    menuEntry(*view, u"design/settings.json"_qs)->trigger();
    ASSERT_NE(view->alerts().replaceQuestion(), nullptr);
    // Replace does two things in turn: it writes the pending screen to design/ui.json, then
    // carries on with opening settings.json.
    view->alerts().replaceQuestion()->findChild<QAbstractButton *>(u"designReplace"_qs)->click();
    EXPECT_EQ(store.currentFile(), u"design/settings.json"_qs);
    EXPECT_NE(project.read(u"design/ui.json"_qs), first);

    // A screen being edited.
    view->model().promptNewScreen();
    view->alerts().picker()->findChild<QAbstractButton *>(u"template:login"_qs)->click();
    // With a node selected in editing, the inspector appears beside the toolbar, so the picture
    // shows both.
    store.setSelectedID(store.root()->children().first()->id());
    ASSERT_TRUE(waitUntil([&] { return view->inspector() && view->toolbar()->isVisible(); }, 30000));
    shots(u"editing"_qs);
}

TEST_F(DesignTabInApp, the_canvas_takes_the_room_the_tab_has)
{
    // The macro is a string literal, joined with the path at compile time. The file is copied into
    // the project before the tab opens.
    QFile everyKind(QStringLiteral(VANTLE_TEST_FIXTURES "/design/every-kind.json"));
    ASSERT_TRUE(everyKind.open(QIODevice::ReadOnly));
    project.write(u"design/every-kind.json"_qs, everyKind.readAll());
    DesignView *view = openDesignTab({1400, 900});
    ASSERT_NE(view, nullptr);
    auto *canvas = view->canvasPage()->findChild<QScrollArea *>(u"designCanvas"_qs);
    ASSERT_NE(canvas, nullptr);
    struct Screen
    {
        QString path;
        bool fillsTheHeight; // a scrolling screen takes the canvas's height too
    };
    for (const Screen &screen : {Screen{u"design/home.json"_qs, false}, Screen{u"design/every-kind.json"_qs, true}}) {
        ASSERT_TRUE(designSpecs().openSpec(screen.path));
        ASSERT_TRUE(waitUntil([&] { return view->renderer() && view->renderer()->isVisible(); }, 30000));
        // Lets pending layout work finish, as the sizes below are read only once.
        QCoreApplication::processEvents();
        const std::string name = screen.path.toStdString();
        // One pixel of slack; the point is that the canvas takes the full width of the tab.
        EXPECT_GE(canvas->width(), view->width() - 1) << name;
        // The screen spans the canvas inside its 16-point margins.
        EXPECT_EQ(view->renderer()->width(), canvas->viewport()->width() - 2 * 16) << name;
        if (screen.fillsTheHeight)
            EXPECT_EQ(view->renderer()->height(), canvas->viewport()->height() - 2 * 16) << name;
        saveScreenshot(*window, u"design-tab-canvas-"_qs + QFileInfo(screen.path).baseName());
    }
}

TEST_F(DesignTabInApp, another_project_brings_its_own_screens)
{
    DesignView *view = openDesignTab();
    ASSERT_NE(view, nullptr);
    UISpecStore &store = designSpecs();
    ASSERT_TRUE(waitUntil([&] { return store.availableSpecs().size() == 3; }, 30000));
    // A screen has to be open before the switch, or its closing would prove nothing.
    ASSERT_TRUE(store.openSpec(u"design/home.json"_qs));
    ASSERT_EQ(view->currentContent(), view->canvasPage());

    TempProject other;
    other.write(u"design/checkout.json"_qs, screenFile("Checkout", "Pay now"));
    app->services().project().setCurrentRoot(QUrl::fromLocalFile(other.path()), true);
    // Comparing the whole list shows in one go that the old project's three entries are gone and
    // the new one is there.
    EXPECT_TRUE(waitUntil([&] { return store.availableSpecs() == QStringList{u"design/checkout.json"_qs}; }, 30000));
    EXPECT_EQ(store.root(), nullptr) << "the other project's screen is closed";
    EXPECT_FALSE(store.currentFile().has_value());
    EXPECT_EQ(view->currentContent(), view->emptyState());
    // With no file open the button falls back to the tab's own name.
    EXPECT_EQ(view->screenMenuButton()->text(), u"Design"_qs);
    ASSERT_NE(menuEntry(*view, u"design/checkout.json"_qs), nullptr);
    EXPECT_EQ(menuEntry(*view, u"design/home.json"_qs), nullptr);
}

TEST_F(DesignTabInApp, login_template_sign_up_starts_an_unsaved_signup_screen)
{
    // Removes what SetUp wrote before the tab opens, so the project starts without screens and the
    // empty state offers its New Screen button.
    for (const QString &file : {u"design/home.json"_qs, u"design/settings.json"_qs, u"design/flow.mmd"_qs})
        QFile::remove(project.filePath(file));
    DesignView *view = openDesignTab();
    ASSERT_NE(view, nullptr);
    UISpecStore &store = designSpecs();
    view->emptyState()->findChild<QPushButton *>(u"designNewScreen"_qs)->click();
    ASSERT_NE(view->alerts().picker(), nullptr);
    view->alerts().picker()->findChild<QAbstractButton *>(u"template:login"_qs)->click();
    EXPECT_EQ(store.title(), u"login"_qs);
    ASSERT_NE(view->renderer(), nullptr);
    // In editing a click would select the button instead of running its action.
    view->toolbarActions().onDone(); // outside editing the buttons act

    SpecButton *signUp = specButton(*view, u"Sign Up"_qs);
    ASSERT_NE(signUp, nullptr);
    QTest::mouseClick(signUp, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->alerts().actionAlert() != nullptr; }, 30000));
    // The button's target does not exist, so the screen is made from a template and the alert says
    // so.
    EXPECT_EQ(view->alerts().actionAlert()->text(),
              u"signup.json didn't exist, so it was created from the Sign Up template. Tap Save to keep it."_qs);
    EXPECT_EQ(store.title(), u"signup"_qs);
    EXPECT_EQ(store.currentFile(), u"design/signup.json"_qs);
    EXPECT_TRUE(store.dirty());
    // The new screen lives in the store alone: it has a file name and is dirty, but nothing is on
    // disk until Save.
    EXPECT_FALSE(project.exists(u"design/signup.json"_qs));
    view->alerts().actionAlert()->button(QMessageBox::Ok)->click();
    // Closing the box must also clear the message in the model's state, not just hide the alert.
    EXPECT_FALSE(view->model().state().alertMessage());
}

// Also run on the virtual display (see CMakeLists.txt), where the web view
// is composed into the window as on a desktop.
using DesignTabOnDisplay = DesignTabInApp;

// The alias gives this test a suite name of its own, so a test filter can run it apart from the
// others on the same fixture.
TEST_F(DesignTabOnDisplay, a_diagram_opened_first_is_on_the_screen_at_once)
{
    DesignView *view = openDesignTab();
    ASSERT_NE(view, nullptr);
    // The check at the end reads the screen, so the window must really be on it first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    UISpecStore &store = designSpecs();
    ASSERT_TRUE(waitUntil([&] { return store.availableSpecs().size() == 3; }, 30000));
    QAction *diagram = menuEntry(*view, u"design/flow.mmd"_qs);
    ASSERT_NE(diagram, nullptr);
    diagram->trigger();
    ASSERT_NE(view->mermaidView(), nullptr);
    QWebEngineView *web = view->mermaidView()->webView();
    // First wait for the page to hold the drawn SVG, then for its pixels to reach the window.
    // Keeping the two apart shows whether a failure lies in the drawing or in the display. The
    // double negation makes the script return a plain boolean.
    ASSERT_TRUE(waitUntil(
        [&] { return evaluate(web->page(), u"!!document.querySelector('#out svg')"_qs).toBool(); }, 30000));
    // What the window shows, not a fresh drawing of the view.
    EXPECT_TRUE(waitUntil([&] { return !isOneColour(shownOnScreen(*web)); }, 15000)) << "a blank pane";
}

} // namespace
