/*
 * Drives the design tab of the running program through one long scenario over two small specs. The
 * flow map draws a card for each, a click on a card opens its screen, the button there navigates
 * back, and an edit is undone. The steps depend on their order, as each starts from the file and
 * mode the step before left behind. Effects that arrive later are polled for with waitUntil, on
 * the spec store or on the view.
 */
#include "app/DesignInAppTest.h"
#include "chrome/Transition.h"
#include "design-screen/SpecButton.h"
#include "design-screen/WireframeArrows.h"
#include "design-screen/WireframeCard.h"
#include "design-screen/WireframeView.h"
#include "design-screen/DesignView.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "support/Screenshot.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The flow map of the running program over two screens, login leading home.
class WireframeInApp : public DesignInAppTest
{
protected:
    void SetUp() override
    {
        // Both specs are written here, before a test opens the design tab, so the store can come
        // to list exactly two.
        DesignInAppTest::SetUp();
        project.write(u"design/home.json"_qs, R"({"title": "Home", "root": {"type": "vstack", "children": [
            {"type": "text", "text": "Welcome home"}, {"type": "text", "text": "Second line"}]}})");
        project.write(u"design/login.json"_qs, R"({"title": "Login", "root": {"type": "vstack", "children": [
            {"type": "text", "text": "Sign in"},
            {"type": "button", "label": "Go home", "action": {"type": "navigate", "screen": "design/home.json"}}]}})");
    }

    // The tab fades a picture of its old content out over the new one.
    static bool fading(DesignView &view)
    {
        // The host is two parents above the content, and only its direct children are searched, so
        // labels inside the content itself are not asked.
        QWidget *host = view.currentContent()->parentWidget()->parentWidget();
        for (QLabel *picture : host->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (Transition::isRunning(picture))
                return true;
        }
        return false;
    }

    void saveShot(const QString &name) { EXPECT_TRUE(saveScreenshot(*window, name)); }
};

TEST_F(WireframeInApp, flow_shows_the_linked_screens_a_click_opens_one_and_undo_restores_an_edit)
{
    DesignView *view = openDesignTab();
    ASSERT_NE(view, nullptr);
    UISpecStore &store = designSpecs();
    ASSERT_TRUE(waitUntil([&] { return store.availableSpecs().size() == 2; }, 30000));
    ASSERT_TRUE(store.openSpec(u"design/home.json"_qs));

    view->modeButton()->click();
    auto *map = qobject_cast<WireframeView *>(view->flowView());
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(waitUntil([&] { return map->isVisible() && map->cards().size() == 2; }, 30000));
    EXPECT_EQ(map->cards().at(0)->screenID(), u"design/home.json"_qs);
    EXPECT_TRUE(map->cards().at(0)->isOpen());
    // The label is looked up from the card's parent. Login's one navigate action targets
    // design/home.json, shown as an arrow and the path without its ending.
    EXPECT_EQ(map->cards().at(1)->parentWidget()->findChild<QLabel *>(u"wireframeTargets"_qs)->toolTip(),
              u"\u2192 design/home"_qs);
    // Card rectangles keyed by screen ID, each mapped from the card's own origin into the grid, so
    // the arrows are computed in one common frame.
    QMap<QString, QRectF> anchors;
    for (WireframeCard *card : map->cards())
        anchors.insert(card->screenID(), QRectF(card->mapTo(map->grid(), QPoint(0, 0)), QSizeF(card->size())));
    // Only login links to another screen, so the three strokes belong to that one link.
    EXPECT_EQ(WireframeArrows::allStrokes(map->screens(), anchors).size(), 3);
    for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        app->theme().setTheme(theme);
        QCoreApplication::processEvents();
        // A shot taken during the fade would show the old picture over the new content.
        ASSERT_TRUE(waitUntil(
            [&] { return map->cards().size() == 2 && map->cards().at(0)->isVisible() && !fading(*view); }, 30000));
        saveShot(u"wireframe-flow-"_qs + rawValue(theme));
    }

    // A click on the login card opens it on the canvas.
    WireframeCard *login = map->cards().at(1);
    QTest::mouseClick(login, Qt::LeftButton, {}, login->rect().center());
    ASSERT_TRUE(waitUntil([&] { return view->currentContent() == view->canvasPage(); }, 30000));
    EXPECT_EQ(store.currentFile(), u"design/login.json"_qs);

    // Its button navigates home in the running screen.
    ASSERT_TRUE(waitUntil([&] { return view->renderer() && view->renderer()->findChild<SpecButton *>(); }, 30000));
    SpecButton *goHome = view->renderer()->findChild<SpecButton *>();
    QTest::mouseClick(goHome, Qt::LeftButton, {}, goHome->rect().center());
    ASSERT_TRUE(waitUntil([&] { return store.currentFile() == u"design/home.json"_qs; }, 30000));

    // In edit mode an edit of the tree undoes with Ctrl+Z.
    view->editButton()->click();
    ASSERT_TRUE(waitUntil([&] { return store.editing() && view->toolbar()->isVisible(); }, 30000));
    // Kept as a JSON value, so it stays comparable after the deletion below takes "Welcome home"
    // out of the tree.
    const QJsonObject before = store.root()->toJSON();
    store.deleteNode(store.root()->children().first()->id());
    ASSERT_NE(store.root()->toJSON(), before);
    // Qt matches a shortcut by active window and focus, so both are set before Ctrl+Z is sent.
    view->activateWindow();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return store.root() && store.root()->toJSON() == before; }, 30000));
    EXPECT_TRUE(store.canRedo());
}

} // namespace
