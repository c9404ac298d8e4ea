#include "chrome/Transition.h"
#include "chrome/FadingPicture.h"
#include "core/LaterPass.h"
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
    LaterPass later;
    QWidget window;
    QLabel *pill;

    QList<FadingPicture *> pictures() const { return window.findChildren<FadingPicture *>(); }
};

// A window with a coloured widget, a cover that fills the whole window with
// opaque paint, and a pill above the cover; it counts the coloured widget's
// paints.
struct CoveredStage : QObject
{
    CoveredStage()
    {
        window.resize(400, 300);
        beneath = filled(Qt::red);
        beneath->setGeometry(window.rect());
        beneath->installEventFilter(this);
        auto *lower = filled(Qt::yellow, beneath);
        lower->setGeometry(0, 150, 400, 150);
        cover = filled(Qt::blue);
        cover->setGeometry(window.rect());
        cover->hide();
        pill = filled(Qt::green);
        pill->setGeometry(150, 6, 100, 24);
        window.show();
    }
    QWidget *filled(QColor colour, QWidget *parent = nullptr)
    {
        auto *widget = new QWidget(parent ? parent : &window);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, colour);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
        return widget;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == beneath && event->type() == QEvent::Paint)
            ++paintsBeneath;
        return false;
    }
    FadingPicture *stagePicture() const
    {
        const auto pictures = window.findChildren<FadingPicture *>();
        return pictures.size() == 1 && pictures.constFirst()->hasBackdrop() ? pictures.constFirst() : nullptr;
    }
    // The picture stands among the window's children where the cover does:
    // above what it covers, under the pill.
    bool standsInPlace(const FadingPicture *picture) const
    {
        const QObjectList order = window.children();
        return order.indexOf(beneath) < order.indexOf(picture) && order.indexOf(picture) < order.indexOf(pill);
    }
    // What the picture shows at `point` where the cover is not drawn.
    static QColor backdropColour(FadingPicture *picture, QPoint point)
    {
        picture->setOpacity(0);
        return picture->grab().toImage().pixelColor(point);
    }

    LaterPass later;
    QWidget window;
    QWidget *beneath;
    QWidget *cover;
    QWidget *pill;
    int paintsBeneath = 0;
};

} // namespace

TEST(TransitionTest, a_widget_that_covers_its_parent_moves_and_fades_over_a_still_backdrop)
{
    for (const bool entering : {true, false}) {
        SCOPED_TRACE(entering ? "entering" : "leaving");
        CoveredStage stage;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
        if (entering) {
            Transition::enter(stage.later, stage.cover, Transition::Edge::bottom, Transition::LongMs);
        } else {
            stage.cover->show();
            Transition::leave(stage.later, stage.cover, Transition::Edge::bottom, Transition::LongMs);
            EXPECT_FALSE(stage.cover->isVisible());
        }
        ASSERT_TRUE(waitUntil([&] { return stage.stagePicture() != nullptr; }));
        FadingPicture *picture = stage.stagePicture();
        EXPECT_EQ(picture->geometry(), stage.window.rect()); // the stage stands over the whole window
        EXPECT_TRUE(picture->testAttribute(Qt::WA_OpaquePaintEvent));
        EXPECT_TRUE(stage.standsInPlace(picture));
        // Under the stage the covered widget is not drawn again.
        stage.paintsBeneath = 0;
        stage.beneath->repaint();
        EXPECT_EQ(stage.paintsBeneath, 0);
        EXPECT_EQ(CoveredStage::backdropColour(picture, {5, 5}), QColor(Qt::red));
        EXPECT_EQ(CoveredStage::backdropColour(picture, {395, 295}), QColor(Qt::yellow));
        EXPECT_TRUE(waitUntil([&] { return stage.window.findChildren<FadingPicture *>().isEmpty(); }));
        EXPECT_EQ(stage.cover->isVisible(), entering);
        EXPECT_EQ(stage.cover->pos(), QPoint(0, 0));
        stage.paintsBeneath = 0;
        stage.beneath->repaint();
        EXPECT_EQ(stage.paintsBeneath, entering ? 0 : 1); // once in, the cover itself hides it
    }
}

TEST(TransitionTest, entering_moves_a_fading_picture_in_from_the_edge_over_the_widget_in_place)
{
    Stage stage;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
    Transition::enter(stage.later, stage.pill, Transition::Edge::top, Transition::LongMs);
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
    Transition::enter(stage.later, stage.pill, Transition::Edge::top, Transition::LongMs);
    ASSERT_TRUE(waitUntil([&] { return stage.pictures().size() == 1; }));
    Transition::enter(stage.later, stage.pill, Transition::Edge::bottom, Transition::LongMs);
    EXPECT_TRUE(stage.pictures().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return stage.pictures().size() == 1; }));
    EXPECT_GT(stage.pictures().constFirst()->y(), 6);
}

TEST(TransitionTest, leaving_hides_at_once_while_a_picture_makes_the_way_out)
{
    Stage stage;
    stage.pill->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
    Transition::leave(stage.later, stage.pill, Transition::Edge::top, Transition::LongMs);
    EXPECT_FALSE(stage.pill->isVisible());
    EXPECT_EQ(stage.pill->pos(), QPoint(150, 6));
    EXPECT_EQ(stage.pictures().size(), 1);
    EXPECT_TRUE(waitUntil([&] { return stage.pictures().isEmpty(); }));

    // Leaving in the middle of entering puts the widget back in its place.
    Transition::enter(stage.later, stage.pill, Transition::Edge::bottom, Transition::LongMs);
    Transition::leave(stage.later, stage.pill, Transition::Edge::bottom, Transition::LongMs);
    EXPECT_FALSE(Transition::isRunning(stage.pill));
    EXPECT_EQ(stage.pill->pos(), QPoint(150, 6));
}

TEST(TransitionTest, with_reduced_motion_everything_is_instant)
{
    setReduceMotionForTesting([] { return true; });
    Stage stage;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window));
    Transition::enter(stage.later, stage.pill, Transition::Edge::top, Transition::LongMs);
    EXPECT_TRUE(stage.pill->isVisible());
    EXPECT_FALSE(Transition::isRunning(stage.pill));
    EXPECT_EQ(stage.pill->pos(), QPoint(150, 6));
    Transition::leave(stage.later, stage.pill, Transition::Edge::top, Transition::LongMs);
    EXPECT_FALSE(stage.pill->isVisible());
    EXPECT_TRUE(stage.pictures().isEmpty());
    setReduceMotionForTesting({});
}
