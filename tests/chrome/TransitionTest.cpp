#include "chrome/Transition.h"
#include "chrome/FadingPicture.h"
#include "platform/ReduceMotion.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

struct Stage
{
    Stage()
    {
        window.resize(400, 300);
        pill = new QLabel(QStringLiteral("pill"), &window);
        pill->setGeometry(150, 6, 100, 24);
        pill->hide();
        window.show();
    }
    QWidget window;
    QLabel *pill;

    QList<FadingPicture *> pictures() const { return window.findChildren<FadingPicture *>(); }
};

} // namespace

TEST(TransitionTest, entering_moves_a_fading_picture_in_from_the_edge_over_the_widget_in_place)
{
    Stage stage;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
    Transition::enter(stage.pill, Transition::Edge::top, Transition::LongMs);
    EXPECT_TRUE(stage.pill->isVisible());
    EXPECT_TRUE(Transition::isRunning(stage.pill));
    EXPECT_EQ(stage.pill->pos(), QPoint(150, 6)); // the widget keeps its place, undrawn
    auto *undrawn = qobject_cast<QGraphicsOpacityEffect *>(stage.pill->graphicsEffect());
    ASSERT_NE(undrawn, nullptr);
    EXPECT_EQ(undrawn->opacity(), 0.0);
    // The picture comes in a later turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return stage.pictures().size() == 1; }));
    FadingPicture *picture = stage.pictures().constFirst();
    EXPECT_LT(picture->y(), 6); // the picture starts above the place
    EXPECT_EQ(picture->size(), stage.pill->size());
    EXPECT_LT(picture->opacity(), 0.5); // fading up from nothing
    ASSERT_TRUE(waitUntil([&] { return !Transition::isRunning(stage.pill); }));
    EXPECT_EQ(stage.pill->pos(), QPoint(150, 6));
    EXPECT_EQ(stage.pill->graphicsEffect(), nullptr); // drawn directly again
    EXPECT_TRUE(waitUntil([&] { return stage.pictures().isEmpty(); }));

    // Entering again while it runs leaves one picture, not two.
    stage.pill->hide();
    Transition::enter(stage.pill, Transition::Edge::top, Transition::LongMs);
    ASSERT_TRUE(waitUntil([&] { return stage.pictures().size() == 1; }));
    Transition::enter(stage.pill, Transition::Edge::bottom, Transition::LongMs);
    EXPECT_TRUE(stage.pictures().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return stage.pictures().size() == 1; }));
    EXPECT_GT(stage.pictures().constFirst()->y(), 6);
}

TEST(TransitionTest, leaving_hides_at_once_while_a_picture_makes_the_way_out)
{
    Stage stage;
    stage.pill->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
    Transition::leave(stage.pill, Transition::Edge::top, Transition::LongMs);
    EXPECT_FALSE(stage.pill->isVisible());
    EXPECT_EQ(stage.pill->pos(), QPoint(150, 6));
    EXPECT_EQ(stage.pictures().size(), 1);
    EXPECT_TRUE(waitUntil([&] { return stage.pictures().isEmpty(); }));

    // Leaving in the middle of entering puts the widget back in its place.
    Transition::enter(stage.pill, Transition::Edge::bottom, Transition::LongMs);
    Transition::leave(stage.pill, Transition::Edge::bottom, Transition::LongMs);
    EXPECT_FALSE(Transition::isRunning(stage.pill));
    EXPECT_EQ(stage.pill->pos(), QPoint(150, 6));
}

TEST(TransitionTest, with_reduced_motion_everything_is_instant)
{
    setReduceMotionForTesting([] { return true; });
    Stage stage;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
    Transition::enter(stage.pill, Transition::Edge::top, Transition::LongMs);
    EXPECT_TRUE(stage.pill->isVisible());
    EXPECT_FALSE(Transition::isRunning(stage.pill));
    EXPECT_EQ(stage.pill->pos(), QPoint(150, 6));
    Transition::leave(stage.pill, Transition::Edge::top, Transition::LongMs);
    EXPECT_FALSE(stage.pill->isVisible());
    EXPECT_TRUE(stage.pictures().isEmpty());
    setReduceMotionForTesting({});
}
