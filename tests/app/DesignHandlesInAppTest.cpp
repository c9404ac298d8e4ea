/*
 * Checks that an element with an offset is drawn away from its slot, that dragging one stores such
 * an offset, and that undo removes it. The fixture finds drawn elements by node type and reads the
 * badge node from the store, so screen position and stored x and y can be compared. Editing has to
 * be on and the badge selected before the drag that moves it.
 */
#include "app/DesignInAppTest.h"
#include "app/MainWindow.h"
#include "design-screen/SpecElementBody.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/DesignToolbarActions.h"
#include "design-screen/DesignView.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "support/Screenshot.h"
#include "support/WindowPointer.h"

#include <QDir>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// A screen whose floating menu sits 300 points above its slot.
const char *const handlesScreen = R"({"title": "Inbox", "root": {"type": "vstack", "spacing": 12, "children": [
    {"type": "text", "text": "Inbox", "style": "title"},
    {"type": "card", "children": [
        {"type": "text", "text": "Three new messages"},
        {"type": "badge", "label": "New", "color": "blue"}]},
    {"type": "spacer", "minLength": 320},
    {"type": "menu", "style": "floating", "icon": "plus", "x": 240, "y": -300,
     "items": [{"label": "Compose"}, {"label": "Delete all", "destructive": true}]}]}})";

class DesignHandlesInApp : public DesignInAppTest
{
protected:
    void SetUp() override
    {
        DesignInAppTest::SetUp();
        project.write(u"design/inbox.json"_qs, handlesScreen);
    }

    // The Design route with the inbox screen open.
    DesignView *openInbox()
    {
        DesignView *view = openDesignTab();
        // Null stands for either failure, the route or the spec, so the test needs a single check.
        return view && designSpecs().openSpec(u"design/inbox.json"_qs) ? view : nullptr;
    }

    // The rendered element of the first node of a kind, once it is shown.
    static SpecRenderer *rendered(DesignView &view, const QString &type)
    {
        SpecRenderer *found = nullptr;
        waitUntil(
            [&] {
                // Reset on every poll, so that a renderer seen in an earlier pass is not returned
                // after the tree was rebuilt; on a timeout the caller gets null.
                found = nullptr;
                if (!view.renderer())
                    return false;
                for (SpecRenderer *renderer : view.renderer()->findChildren<SpecRenderer *>()) {
                    if (renderer->nodeIfAlive() && renderer->node().type() == type && renderer->isVisible())
                        found = renderer;
                }
                return found != nullptr;
            },
            30000);
        return found;
    }

    // Measures the body and not the renderer, because an offset moves the body while the renderer
    // stays in its slot. For a floating element the slot's centre could miss what is drawn.
    QPointF centreInWindow(SpecRenderer &renderer) const
    {
        SpecElementBody *body = renderer.body();
        return QRectF(body->mapTo(window, QPoint()), body->size()).center();
    }

    void shots(DesignView &view, const QString &name, const QString &kind)
    {
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            // Kept just to compare addresses. The result of the wait is ignored, so if no new
            // renderer appears within two seconds the shot is still taken.
            SpecRenderer *before = view.renderer();
            app->theme().setTheme(theme);
            // A new theme rebuilds the rendered screen.
            waitUntil([&] { return view.renderer() != before; }, 2000);
            ASSERT_NE(rendered(view, kind), nullptr);
            EXPECT_TRUE(saveScreenshot(*window, u"design-handles-"_qs + name + u'-' + rawValue(theme)));
        }
    }

    // The indices follow handlesScreen: child 1 of the root is the card, and child 1 of the card
    // is the badge, after the text. The path is walked on each call, so it reads the tree the
    // store holds at that moment.
    SpecNode &badgeNode() const { return *designSpecs().root()->children().at(1)->children().at(1); }
};

TEST_F(DesignHandlesInApp, FloatingMenuAndADraggedElementThatUndoes)
{
    DesignView *view = openInbox();
    ASSERT_NE(view, nullptr);
    UISpecStore &store = designSpecs();

    SpecRenderer *menu = rendered(*view, u"menu"_qs);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitUntil([&] { return menu->isFloating(); }, 30000));
    // Drawn 300 points above its slot, which stays at the bottom.
    EXPECT_EQ(menu->body()->mapTo(window, QPoint()), menu->mapTo(window, QPoint()) + QPoint(240, -300));
    shots(*view, u"floating-menu"_qs, u"menu"_qs);

    view->editButton()->click();
    ASSERT_TRUE(waitUntil([&] { return store.editing(); }, 30000));
    SpecRenderer *badge = rendered(*view, u"badge"_qs);
    ASSERT_NE(badge, nullptr);
    WindowPointer pointer(*window);
    // With no moves this is a press and release in place, which selects the badge without shifting
    // it.
    pointer.drag(centreInWindow(*badge), {});
    ASSERT_TRUE(waitUntil([&] { return badge->isSelected(); }, 30000));
    // The points are offsets from the press, not steps: (10, 4) and then (30, 12) end at x 30 and
    // y 12, not at 40 and 16.
    pointer.drag(centreInWindow(*badge), {QPointF(10, 4), QPointF(30, 12)});
    EXPECT_EQ(badgeNode().props().value(u"x"_qs), QJsonValue(30));
    EXPECT_EQ(badgeNode().props().value(u"y"_qs), QJsonValue(12));
    EXPECT_TRUE(store.dirty());
    ASSERT_TRUE(waitUntil(
        [&] { return badge->body()->mapTo(window, QPoint()) == badge->mapTo(window, QPoint()) + QPoint(30, 12); },
        30000));
    shots(*view, u"selected"_qs, u"badge"_qs);

    ASSERT_TRUE(store.canUndo());
    // One undo must take back the whole drag. Both keys disappear instead of becoming 0, since the
    // badge had neither in the spec.
    view->toolbarActions().onUndo();
    EXPECT_FALSE(badgeNode().props().contains(u"x"_qs));
    EXPECT_FALSE(badgeNode().props().contains(u"y"_qs));
    // Looked up again because the shots changed the theme, so `badge` may no longer be the element
    // on screen.
    SpecRenderer *restored = rendered(*view, u"badge"_qs);
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(restored->isFloating());
}

} // namespace
