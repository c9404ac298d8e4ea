/*
 * Tests the floating toolbar alone, over a plain widget, by sending it synthetic presses, moves
 * and releases. A drop moves the bar, may dock it at an edge or turn it between column and row,
 * and its place is kept in the settings store; a press that hardly moves counts as a click and
 * lands in a shared tally. The fixture reduces motion, so most geometry can be checked right after
 * a drag, and the glide test switches motion back on for itself.
 */
#include "config/SettingsStore.h"
#include "design-screen/FloatingToolbar.h"
#include "design-screen/ToolbarButton.h"
#include "platform/UserDefaults.h"
#include "design/SpecNode.h"
#include "platform/ReduceMotion.h"
#include "support/TestTheme.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// A Design tab stand-in of 800 × 600 with the bar over it; every button
// counts its clicks.
class FloatingToolbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without this a drop would start an animation, and checks made straight after a drag
        // would see the bar on its way.
        setReduceMotionForTesting([] { return true; });
        tab.resize(800, 600);
        tab.show();
        makeToolbar();
    }

    // The override is set through a free function and is not part of the fixture, so it is
    // replaced with an empty one after each test.
    void TearDown() override { setReduceMotionForTesting({}); }

    void makeToolbar()
    {
        // Assigning the new bar alone would build it before the old one is destroyed; resetting
        // first keeps two bars from sharing the tab.
        toolbar.reset();
        FloatingToolbar::Actions actions;
        // The callback receives a maker, not a node. Calling it creates a node that the callback
        // then owns, so it is deleted here.
        actions.onAdd = [this](const AddElementMenu::NodeMaker &make) {
            ++clicks["add"];
            delete make();
        };
        actions.onUndo = [this] { ++clicks["undo"]; };
        actions.onRedo = [this] { ++clicks["redo"]; };
        actions.onLayers = [this] { ++clicks["layers"]; };
        actions.onSave = [this] { ++clicks["save"]; };
        actions.onSaveAs = [this] { ++clicks["saveAs"]; };
        actions.onDone = [this] { ++clicks["done"]; };
        toolbar = std::make_unique<FloatingToolbar>(actions, &tab, theme, settings);
        toolbar->show();
    }

    // Presses on `widget`, moves the pointer by `by` in a few steps and lets
    // go, as a user's drag: every event goes to the pressed widget, which
    // holds the pointer while the button is down.
    void drag(QWidget *widget, QPoint by)
    {
        const QPoint grip = widget->rect().center();
        const QPoint pressed = widget->mapToGlobal(grip);
        QTest::mousePress(widget, Qt::LeftButton, {}, grip);
        // The widget travels with the bar, so its local coordinates shift during the drag. Each
        // point is therefore computed on the screen from the first press and mapped back just
        // before it is sent. For a move of (400, -100) the steps are (100, -25), (200, -50), (300,
        // -75) and the full distance.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(widget, widget->mapFromGlobal(pressed + by * step / 4));
        QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->mapFromGlobal(pressed + by));
    }

    // Drags the bar by its `widget` so that the bar's centre lands on `target`.
    void dragCentreTo(QWidget *widget, QPointF target)
    {
        // Moving by the difference between the centres gives the same result whichever part of the
        // bar is gripped. The offset is rounded to whole pixels, so the centre may miss the target
        // by half a pixel.
        const QPointF centre = QRectF(toolbar->geometry()).center();
        drag(widget, (target - centre).toPoint());
    }

    QWidget tab;
    vantle::test::TestTheme theme;
    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
    // Declared after the tab, which is also its Qt parent: the bar is destroyed first and takes
    // itself off the tab's children, so it is not deleted twice.
    std::unique_ptr<FloatingToolbar> toolbar;
    std::map<std::string, int> clicks;
};

TEST_F(FloatingToolbarTest, first_appearance_is_a_column_at_the_default_place)
{
    EXPECT_FALSE(toolbar->horizontal());
    EXPECT_EQ(toolbar->width(), FloatingToolbar::ColumnWidth);
    EXPECT_EQ(toolbar->parentWidget(), &tab);
    EXPECT_FALSE(toolbar->isWindow());

    const QPointF expected = ToolbarPlace{}.restingCenter(tab.size(), toolbar->size());
    EXPECT_NEAR(QRectF(toolbar->geometry()).center().x(), expected.x(), 1);
    EXPECT_NEAR(QRectF(toolbar->geometry()).center().y(), expected.y(), 1);
    // QRect::right() is the last pixel inside, one less than x plus width, hence the + 1; the edge
    // is expected at 786.
    EXPECT_EQ(toolbar->geometry().right() + 1, 800 - 14) << "0.95 of the width is cut to the margin";
}

TEST_F(FloatingToolbarTest, a_drag_started_on_a_button_docks_at_the_left_edge_without_clicking_it)
{
    auto *layers = toolbar->button(FloatingToolbar::Item::layers);
    dragCentreTo(layers, {20, 300});

    // Reading a name that was not counted yet inserts it with 0, so a button that was not clicked
    // compares equal to 0.
    EXPECT_EQ(clicks["layers"], 0);
    EXPECT_FALSE(layers->isDown());
    // The drop at x 20 of 800 would be 0.025 as a plain fraction; docking stores exactly 0. Along
    // the edge the place stays free, and 300 of 600 gives about 0.5.
    EXPECT_EQ(toolbar->place().relX, 0.0);
    EXPECT_NEAR(toolbar->place().relY, 0.5, 0.01);
    EXPECT_FALSE(toolbar->horizontal());
    EXPECT_EQ(toolbar->x(), 14) << "a column 14 points from the edge";
    EXPECT_EQ(settings.designToolbarRelX(), 0.0);

    // A new bar after a restart comes back where this one was left.
    UserDefaults restartedDefaults;
    SettingsStore restarted{restartedDefaults};
    // This bar is not shown or moved, so its geometry has to come from its construction with the
    // stored place. It lives on the stack and leaves the tab when the test ends.
    FloatingToolbar again(FloatingToolbar::Actions{}, &tab, theme, restarted);
    EXPECT_EQ(again.place(), toolbar->place());
    EXPECT_EQ(again.geometry(), toolbar->geometry());
}

TEST_F(FloatingToolbarTest, dragged_to_the_top_the_bar_becomes_a_row)
{
    dragCentreTo(toolbar->handle(), {400, 10});

    EXPECT_TRUE(toolbar->horizontal());
    EXPECT_EQ(toolbar->height(), FloatingToolbar::RowHeight);
    EXPECT_EQ(toolbar->y(), 14);
    EXPECT_NEAR(QRectF(toolbar->geometry()).center().x(), 400, 1);
    // The orientation is stored as well as the place, since a bar left in the middle may be either
    // a row or a column.
    EXPECT_EQ(settings.designToolbarOrient(), QStringLiteral("h"));

    // Dropped in the middle, the row stays a row.
    dragCentreTo(toolbar->handle(), {400, 300});
    EXPECT_TRUE(toolbar->horizontal());
    EXPECT_DOUBLE_EQ(toolbar->place().relY, 0.5);
}

TEST_F(FloatingToolbarTest, the_add_menu_opens_on_a_click_but_not_on_a_drag_and_hands_its_pick_on)
{
    AddElementMenu *add = toolbar->addMenu();
    ASSERT_TRUE(add);
    EXPECT_EQ(add->text(), QStringLiteral("Add"));

    // The middle of the tab is away from the edges, so the bar stays centred where it was dropped
    // instead of docking.
    dragCentreTo(add, {400, 300});
    EXPECT_FALSE(add->elementMenu()->isVisible());
    EXPECT_NEAR(QRectF(toolbar->geometry()).center().x(), 400, 1);

    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->elementMenu()->isVisible(); }, 30000));
    add->elementMenu()->actions().at(1)->trigger();
    EXPECT_EQ(clicks["add"], 1);
}

TEST_F(FloatingToolbarTest, a_press_that_moves_less_than_two_points_still_clicks)
{
    auto *done = toolbar->button(FloatingToolbar::Item::done);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_EQ(clicks["done"], 1);

    const QRect before = toolbar->geometry();
    // The distance is measured along the diagonal: the root of 1 + 1 is about 1.41, below the
    // limit of 2, so the release still clicks and the bar stays put.
    drag(done, {1, 1}); // 1.4 points
    EXPECT_EQ(clicks["done"], 2);
    EXPECT_EQ(toolbar->geometry(), before);

    // Exactly 2 already counts as a drag, so the tally stays at 2.
    drag(done, {2, 0});
    EXPECT_EQ(clicks["done"], 2) << "2 points make a drag";
}

TEST_F(FloatingToolbarTest, a_disabled_button_is_dimmed_and_ignores_clicks_and_keys)
{
    // With these values undo and save are disabled and redo is enabled; the later call with the
    // opposite values reverses undo and save.
    toolbar->setFlags(false, false, true);
    auto *undo = toolbar->button(FloatingToolbar::Item::undo);
    auto *save = toolbar->button(FloatingToolbar::Item::save);

    for (auto *button : {undo, save}) {
        EXPECT_DOUBLE_EQ(button->shownOpacity(), 0.4);
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        // The third way in, after mouse and keyboard: a click from code must be ignored by a
        // disabled button too.
        button->click();
    }
    EXPECT_EQ(clicks["undo"], 0);
    EXPECT_EQ(clicks["save"], 0);

    auto *redo = toolbar->button(FloatingToolbar::Item::redo);
    EXPECT_DOUBLE_EQ(redo->shownOpacity(), 1.0);
    redo->setFocus();
    QTest::keyClick(redo, Qt::Key_Space);
    EXPECT_EQ(clicks["redo"], 1);

    toolbar->setFlags(true, true, false);
    QTest::mouseClick(undo, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    // A count of exactly 1 also shows that the attempts made while disabled were not saved up and
    // delivered later.
    EXPECT_EQ(clicks["undo"], 1);
    EXPECT_EQ(clicks["save"], 1);
    for (auto item : {FloatingToolbar::Item::layers, FloatingToolbar::Item::saveAs, FloatingToolbar::Item::done})
        EXPECT_TRUE(toolbar->button(item)->isEnabled()) << "always enabled";
}

TEST_F(FloatingToolbarTest, buttons_show_their_symbols_captions_and_tints)
{
    struct Row
    {
        FloatingToolbar::Item item;
        const char *symbol;
        const char *caption;
    };
    const Row rows[] = {
        {FloatingToolbar::Item::undo, "arrow.uturn.backward", "Undo"},
        {FloatingToolbar::Item::redo, "arrow.uturn.forward", "Redo"},
        {FloatingToolbar::Item::layers, "list.bullet.indent", "Layers"},
        {FloatingToolbar::Item::save, "square.and.arrow.down", "Save"},
        {FloatingToolbar::Item::saveAs, "square.and.arrow.down.on.square", "As\u2026"},
        {FloatingToolbar::Item::done, "checkmark", "Done"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(toolbar->button(row.item)->symbol(), QString::fromLatin1(row.symbol));
        // The captions are read as UTF-8 because the ellipsis in one of them lies outside Latin-1;
        // the symbol names are plain ASCII.
        EXPECT_EQ(toolbar->button(row.item)->text(), QString::fromUtf8(row.caption));
    }
    // Spells out the three UTF-8 bytes of U+2026, so this check does not depend on how the
    // compiler encodes the escape in the table.
    EXPECT_EQ(toolbar->button(FloatingToolbar::Item::saveAs)->text().toUtf8(), QByteArray("As\xE2\x80\xA6"));
    EXPECT_EQ(toolbar->button(FloatingToolbar::Item::undo)->tint(), *Color::fromName(QStringLiteral("orange")));
    EXPECT_EQ(toolbar->button(FloatingToolbar::Item::layers)->tint(), *Color::fromName(QStringLiteral("purple")));
    EXPECT_EQ(toolbar->button(FloatingToolbar::Item::saveAs)->tint(), *Color::fromName(QStringLiteral("blue")));
}

TEST_F(FloatingToolbarTest, a_theme_switch_changes_the_save_and_done_tints_at_once)
{
    for (AppTheme next : {AppTheme::light, AppTheme::amber, AppTheme::matrix}) {
        theme.setTheme(next);
        const QColor accent = Color::fromHex(Palette::forTheme(next).accent);
        // No events are processed between the switch and this check, so the tint has to be up to
        // date when setTheme returns.
        EXPECT_EQ(toolbar->button(FloatingToolbar::Item::save)->tint(), accent) << rawValue(next).toStdString();
        EXPECT_EQ(toolbar->button(FloatingToolbar::Item::done)->tint(), accent) << rawValue(next).toStdString();
    }
}

TEST_F(FloatingToolbarTest, the_bar_glides_to_its_new_place_unless_motion_is_reduced)
{
    // Replaces the fixture's setting for this test; TearDown clears it again.
    setReduceMotionForTesting([] { return false; });
    dragCentreTo(toolbar->handle(), {20, 300});

    ASSERT_TRUE(toolbar->glide());
    EXPECT_EQ(toolbar->glide()->duration(), FloatingToolbar::GlideMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolbar->x() == 14; }, 30000));
    // Reaching the final x does not mean the animation object is gone. Without this wait the next
    // drag could start on a moving bar, and the next check could find the old glide.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toolbar->glide(); }, 30000));

    dragCentreTo(toolbar->handle(), {400, 590});
    ASSERT_TRUE(toolbar->glide());
    EXPECT_EQ(toolbar->glide()->duration(), FloatingToolbar::TurnMs) << "a change of orientation";
    // The drop at y 590 docks the bar at the bottom, with its lower edge at 600 - 14 = 586.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolbar->geometry().bottom() + 1 == 600 - 14; }, 30000));
}

TEST_F(FloatingToolbarTest, the_bar_keeps_its_place_when_the_tab_is_resized)
{
    dragCentreTo(toolbar->handle(), {790, 300});
    tab.resize(500, 900);
    // The place is kept as a share of the tab, not in pixels: the bar stays at the right edge, now
    // at 486, and its centre goes from 300 of 600 to 450 of 900.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolbar->geometry().right() + 1 == 500 - 14; }, 30000));
    EXPECT_NEAR(QRectF(toolbar->geometry()).center().y(), 450, 1);
}

} // namespace
