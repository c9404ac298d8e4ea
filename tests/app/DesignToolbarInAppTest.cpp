#include "app/DesignInAppTest.h"
#include "platform/UserDefaults.h"
#include "config/Setting.h"
#include "design-screen/AddElementMenu.h"
#include "design-screen/DesignView.h"
#include "design-screen/FloatingToolbar.h"
#include "design-screen/LayerRow.h"
#include "design-screen/LayersView.h"
#include "design-screen/ToolbarButton.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "platform/ReduceMotion.h"
#include "theme/Color.h"

#include <QAction>
#include <QDir>
#include <QJsonObject>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The floating toolbar of the Design tab in the whole program, editing a
// screen of the test's project.
class DesignToolbarInApp : public DesignInAppTest
{
protected:
    void SetUp() override
    {
        DesignInAppTest::SetUp();
        // The bar then lands at once; its glide has tests of its own.
        setReduceMotionForTesting([] { return true; });
        project.write(u"design/home.json"_qs,
                      R"({"title": "Home", "root": {"type": "vstack", "children": [
                          {"type": "text", "text": "Welcome home"},
                          {"type": "card", "children": [{"type": "text", "text": "Inside the card"}]},
                          {"type": "toggle", "label": "Notifications", "key": "notify"}]}})");
    }

    void TearDown() override
    {
        setReduceMotionForTesting({});
        DesignInAppTest::TearDown();
    }

    // The Design tab showing home.json in edit mode, with its bar.
    FloatingToolbar *editHome()
    {
        // A new run may come back on the Design route: no waiting for the chat.
        if (!openWindow())
            return nullptr;
        view = showDesignTab();
        if (!view) {
            ADD_FAILURE() << "no Design tab";
            return nullptr;
        }
        if (!designSpecs().openSpec(u"design/home.json"_qs)) {
            ADD_FAILURE() << "home.json did not open";
            return nullptr;
        }
        view->editButton()->click();
        auto *bar = qobject_cast<FloatingToolbar *>(view->toolbar());
        if (!bar || !waitUntil([&] { return bar->isVisible(); }, 30000)) {
            ADD_FAILURE() << "no bar shown";
            return nullptr;
        }
        return bar;
    }

    // Drags the bar by its handle so that its centre lands on `target` (tab coordinates).
    static void dragBar(FloatingToolbar &bar, QPointF target)
    {
        QWidget *grip = bar.handle();
        const QPoint at = grip->rect().center();
        const QPoint pressed = grip->mapToGlobal(at);
        const QPoint by = (target - QRectF(bar.geometry()).center()).toPoint();
        QTest::mousePress(grip, Qt::LeftButton, {}, at);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(grip, grip->mapFromGlobal(pressed + by * step / 5));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFromGlobal(pressed + by));
    }

    // The window (or a sheet of its own) in a dark and a light theme.
    void shots(QWidget &shown, const QString &name) { themeShots(shown, u"design-"_qs + name); }

    DesignView *view = nullptr;
};

// One run of the program throughout, restarted once at the end: the bar at
// its default place, Add, the layers sheet, docking and the restart.
TEST_F(DesignToolbarInApp, add_layers_docking_and_a_restart)
{
    FloatingToolbar *bar = editHome();
    ASSERT_NE(bar, nullptr);
    UISpecStore &store = designSpecs();
    SpecNode *welcome = store.root()->children().at(0);
    store.setSelectedID(welcome->id());

    QTest::mouseClick(bar->addMenu(), Qt::LeftButton);
    QMenu *entries = bar->addMenu()->elementMenu();
    ASSERT_TRUE(waitUntil([&] { return entries->isVisible(); }, 30000));
    entries->actions().at(1)->trigger(); // Button
    entries->hide();
    ASSERT_EQ(store.root()->children().size(), 4);
    SpecNode *added = store.root()->children().at(1);
    EXPECT_EQ(added->type(), u"button"_qs);
    EXPECT_EQ(store.selectedID(), added->id());

    // The card's text is moved far off the canvas, as a drag would leave it.
    SpecNode *inside = store.root()->children().at(2)->children().at(0);
    QJsonObject props = inside->props();
    props.insert(u"x"_qs, 1400);
    inside->setProps(props);
    store.noteEdit();
    store.setSelectedID(std::nullopt);

    QTest::mouseClick(bar->button(FloatingToolbar::Item::layers), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->layersSheet() && view->layersSheet()->rows().size() == 6; }, 30000));
    LayersView *sheet = view->layersSheet();
    // The rows are made again for each theme, after the switch.
    themeShots(*sheet, u"design-layers"_qs, [&] {
        const QColor ink = Color::fromHex(app->theme().palette().plain);
        const QList<LayerRow *> rows = sheet->rows();
        return !rows.isEmpty()
               && std::all_of(rows.begin(), rows.end(), [&](LayerRow *row) { return row->isVisible() && row->look().text == ink; });
    });
    // The theme switch of the pictures built the rows anew.
    ASSERT_TRUE(waitUntil([&] { return sheet->rows().size() == 6; }, 30000));
    LayerRow *far = sheet->rows().at(4); // vstack, text, button, card, its text
    EXPECT_EQ(far->nodeID(), inside->id());
    EXPECT_TRUE(far->farMark());

    QTest::mouseClick(far, Qt::LeftButton);
    EXPECT_EQ(store.selectedID(), inside->id());
    EXPECT_TRUE(store.editing());
    EXPECT_TRUE(waitUntil([&] { return !view->layersSheet(); }, 30000));

    EXPECT_FALSE(bar->horizontal());
    const QPointF resting = ToolbarPlace{}.restingCenter(view->size(), bar->size());
    EXPECT_NEAR(QRectF(bar->geometry()).center().x(), resting.x(), 1) << "the default place";
    EXPECT_NEAR(QRectF(bar->geometry()).center().y(), resting.y(), 1);
    shots(*window, u"toolbar-column"_qs);

    dragBar(*bar, {view->width() / 2.0, 20});
    ASSERT_TRUE(bar->horizontal());
    EXPECT_EQ(bar->y(), 14);
    EXPECT_EQ(SettingStorage::read(SettingsStore::kToolbarOrient).toString(), u"h"_qs);
    EXPECT_EQ(SettingStorage::read(SettingsStore::kToolbarRelY).toDouble(), 0.0);
    shots(*window, u"toolbar-row"_qs);

    // A new run of the program reads the place back.
    app.reset();
    UserDefaults restartedDefaults;
    SettingsStore restarted{restartedDefaults};
    EXPECT_EQ(restarted.designToolbarOrient(), u"h"_qs);
    FloatingToolbar *again = editHome();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->horizontal());
    EXPECT_EQ(again->y(), 14);
    EXPECT_NEAR(QRectF(again->geometry()).center().x(), view->width() / 2.0, 2);
}

} // namespace
