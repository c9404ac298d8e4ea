/*
 * Follows a user's path through the inspector: select on the canvas, type a label, choose a target
 * screen, leave editing and press the button. Input goes in as mouse and key events or triggered
 * actions, and results are read back from the rendered widgets and the shared spec store. The
 * canvas and the inspector change after the store does, so the lookup helpers are called inside
 * waits and return null while nothing matches. Widgets are looked up again after each step that
 * may redraw the tree.
 */
#include "app/DesignInAppTest.h"
#include "app/MainWindow.h"
#include "chrome/Transition.h"
#include "design-screen/InspectorView.h"
#include "design-screen/SpecButton.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/DesignView.h"
#include "design/UISpecStore.h"
#include "support/Screenshot.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The Design tab of the whole program on a project with a home screen (a
// text and a button) and a second screen to go to.
class DesignInspectorInApp : public DesignInAppTest
{
protected:
    void SetUp() override
    {
        DesignInAppTest::SetUp();
        project.write(u"design/home.json"_qs, R"({"title": "Home", "root": {"type": "vstack", "children": [
            {"type": "text", "text": "Welcome home", "font": "title"},
            {"type": "button", "label": "Go", "action": {"type": "alert", "message": "Tapped"}}]}})");
        project.write(u"design/settings.json"_qs,
                      R"({"title": "Settings", "root": {"type": "text", "text": "All the settings"}})");
    }

    // Null means one of the steps failed: the tab, the list of screens, the opening of home.json
    // or its rendering.
    DesignView *openHome()
    {
        DesignView *view = openDesignTab({1180, 900});
        if (!view)
            return nullptr;
        UISpecStore &store = designSpecs();
        // The list fills some time after the project opens. Two entries, home.json and
        // settings.json, mean both files from SetUp have been found.
        if (!waitUntil([&] { return store.availableSpecs().size() == 2; }, 30000))
            return nullptr;
        if (!store.openSpec(u"design/home.json"_qs) || !view->renderer())
            return nullptr;
        return view;
    }

    // Takes the first visible match, unlike specButton() of the base class, which takes the last
    // one whether visible or not. Hidden leftovers of an earlier tree are passed over.
    static SpecButton *renderedButton(DesignView &view, const QString &text)
    {
        if (!view.renderer())
            return nullptr;
        for (SpecButton *button : view.renderer()->findChildren<SpecButton *>()) {
            if (button->text() == text && button->isVisible())
                return button;
        }
        return nullptr;
    }

    static QLabel *renderedText(DesignView &view, const QString &text)
    {
        if (!view.renderer())
            return nullptr;
        for (QLabel *label : view.renderer()->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisible())
                return label;
        }
        return nullptr;
    }

    // A click where the user would click: on whatever the window shows at the
    // middle of `widget` (controls let clicks through to the canvas while editing).
    static void clickOver(QWidget *widget)
    {
        // Global coordinates are the common ground here: the point goes from the widget to the
        // window for childAt(), then from global to whichever widget was hit.
        const QPoint global = widget->mapToGlobal(widget->rect().center());
        QWidget *target = widget->window()->childAt(widget->window()->mapFromGlobal(global));
        // A failed ASSERT leaves just this helper and not the calling test, and it needs a
        // function returning void.
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
    }

    // The fields carry their caption as accessible name, which is what tells one line edit from
    // another.
    static QLineEdit *field(InspectorView &inspector, const QString &caption)
    {
        for (QLineEdit *edit : inspector.findChildren<QLineEdit *>()) {
            if (edit->accessibleName() == caption && edit->isVisible())
                return edit;
        }
        return nullptr;
    }

    // Waits until the inspector holds a node of `type`, is visible and its place has stopped
    // moving. Checking the type keeps an inspector still showing the previous selection from being
    // taken for the new one; a timeout gives null.
    InspectorView *inspectorOf(DesignView &view, const QString &type)
    {
        InspectorView *shown = nullptr;
        const bool found = waitUntil(
            [&] {
                shown = qobject_cast<InspectorView *>(view.inspector());
                return shown && shown->node() && shown->node()->type() == type && shown->isVisible()
                       && !Transition::isRunning(view.inspectorPlace());
            },
            30000);
        return found ? shown : nullptr;
    }

    // The window in a dark and a light theme: design-inspector-<name>-<theme>.png.
    void shots(const QString &name)
    {
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            app->theme().setTheme(theme);
            EXPECT_TRUE(waitUntil([&] { return !moving(*window); }, 30000));
            // Handles events still pending after the last transition, so that the picture shows
            // the finished state.
            QCoreApplication::processEvents();
            EXPECT_TRUE(saveScreenshot(*window, u"design-inspector-"_qs + name + u'-' + rawValue(theme)));
        }
    }
};

TEST_F(DesignInspectorInApp, selecting_typing_and_choosing_a_screen_edit_the_button_on_the_canvas)
{
    DesignView *view = openHome();
    ASSERT_NE(view, nullptr);
    UISpecStore &store = designSpecs();
    view->editButton()->click();
    ASSERT_TRUE(store.editing());

    // Clicking the text on the canvas opens its inspector.
    QLabel *welcome = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (welcome = renderedText(*view, u"Welcome home"_qs)) != nullptr; }, 30000));
    // Sent through clickOver() because in editing the canvas, not the label, has to receive the
    // click.
    clickOver(welcome);
    InspectorView *inspector = inspectorOf(*view, u"text"_qs);
    ASSERT_NE(inspector, nullptr);

    // Clicking the button opens the button's.
    SpecButton *go = nullptr;
    // The tree drawn for editing lets clicks on its controls through.
    ASSERT_TRUE(waitUntil(
        [&] {
            go = renderedButton(*view, u"Go"_qs);
            return go && go->testAttribute(Qt::WA_TransparentForMouseEvents);
        },
        30000));
    clickOver(go);
    inspector = inspectorOf(*view, u"button"_qs);
    ASSERT_NE(inspector, nullptr);

    // The canvas follows every keystroke.
    QLineEdit *label = field(*inspector, u"Label"_qs);
    ASSERT_NE(label, nullptr);
    label->setFocus();
    // The keys are added after the existing text, so "Go" becomes "Go on".
    QTest::keyClicks(label, u" on"_qs);
    EXPECT_TRUE(waitUntil([&] { return renderedButton(*view, u"Go on"_qs) != nullptr; }, 30000));
    // Reads the same line edit as before the typing: the inspector must keep its field while the
    // canvas is redrawn, or the user would lose the focus after one letter.
    EXPECT_EQ(label->text(), u"Go on"_qs);

    // Screen, then a target from the project's screens.
    QToolButton *screen = nullptr;
    // The segments share one object name, so the text picks the right one.
    for (QToolButton *segment : inspector->findChildren<QToolButton *>(u"inspectorSegment"_qs)) {
        if (segment->text() == u"Screen"_qs)
            screen = segment;
    }
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen, Qt::LeftButton);
    QToolButton *menu = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The menu button appears after the Screen segment is chosen, hence the lookup inside
            // the wait.
            menu = inspector->findChild<QToolButton *>(u"screenMenu"_qs);
            return menu && menu->isVisible();
        },
        30000));
    QAction *settings = nullptr;
    for (QAction *entry : menu->menu()->actions()) {
        if (entry->text() == u"design/settings.json"_qs)
            settings = entry;
    }
    ASSERT_NE(settings, nullptr);
    // Triggering the action makes the choice without popping up the menu.
    settings->trigger();

    // Out of editing the button goes there.
    view->toolbarActions().onDone();
    ASSERT_FALSE(store.editing());
    SpecButton *goOn = nullptr;
    // Looked up afresh, since leaving editing may draw the tree again and `go` may no longer be
    // there. The new label also shows that the typed text outlived editing.
    ASSERT_TRUE(waitUntil([&] { return (goOn = renderedButton(*view, u"Go on"_qs)) != nullptr; }, 30000));
    clickOver(goOn);
    EXPECT_TRUE(waitUntil([&] { return store.currentFile() == u"design/settings.json"_qs; }, 30000));

    // Pictures of both sections, back on the edited home screen.
    ASSERT_TRUE(store.openSpec(u"design/home.json"_qs));
    view->editButton()->click();
    // Selecting through the store opens the inspector just as a canvas click does. Child 1 is the
    // button and child 0 the text, as in SetUp.
    store.setSelectedID(store.root()->children().at(1)->id());
    ASSERT_NE(inspectorOf(*view, u"button"_qs), nullptr);
    shots(u"button"_qs);
    store.setSelectedID(store.root()->children().at(0)->id());
    ASSERT_NE(inspectorOf(*view, u"text"_qs), nullptr);
    shots(u"text"_qs);
}

} // namespace
