#include "chrome/Transition.h"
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

    int pictures() const
    {
        int count = 0;
        for (QLabel *label : window.findChildren<QLabel *>())
            count += label != pill ? 1 : 0;
        return count;
    }
};

} // namespace

TEST(TransitionTest, entering_moves_in_from_the_edge_fading_and_ends_in_place)
{
    Stage stage;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
    Transition::enter(stage.pill, Transition::Edge::top, Transition::LongMs);
    EXPECT_TRUE(stage.pill->isVisible());
    EXPECT_TRUE(Transition::isRunning(stage.pill));
    EXPECT_LT(stage.pill->y(), 6); // starts above its place
    EXPECT_NE(qobject_cast<QGraphicsOpacityEffect *>(stage.pill->graphicsEffect()), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !Transition::isRunning(stage.pill); }));
    EXPECT_EQ(stage.pill->pos(), QPoint(150, 6));
    EXPECT_EQ(stage.pill->graphicsEffect(), nullptr); // drawn directly again
}

TEST(TransitionTest, leaving_hides_at_once_while_a_picture_makes_the_way_out)
{
    Stage stage;
    stage.pill->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
    Transition::leave(stage.pill, Transition::Edge::top, Transition::LongMs);
    EXPECT_FALSE(stage.pill->isVisible());
    EXPECT_EQ(stage.pill->pos(), QPoint(150, 6));
    EXPECT_EQ(stage.pictures(), 1);
    EXPECT_TRUE(waitUntil([&] { return stage.pictures() == 0; }));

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
    EXPECT_EQ(stage.pictures(), 0);
    setReduceMotionForTesting({});
}
