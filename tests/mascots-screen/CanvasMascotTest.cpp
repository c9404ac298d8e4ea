/*
 * Checks CanvasMascot by painting real frames and reading single pixels, and CanvasMotion by
 * recomputing its sine curves from the time. A frame takes two steps: CanvasMotion::at turns flags
 * and seconds into a motion, then CanvasMascot::draw paints it; some tests skip the first step and
 * pass a default motion. The last test puts the view in a real window, swaps its clock and Reduce
 * Motion setting for local variables, and must clear both hooks before other tests run.
 */
#include "mascots-screen/CanvasMascotView.h"
#include "mascots/CanvasMascot.h"
#include "mascots/MascotHexColor.h"
#include "platform/ReduceMotion.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>

using K = CanvasMascotKind;

namespace {

const QList<K> allKinds = {K::dragon, K::fox, K::owl, K::penguin, K::robot};

// The mascot at design size, so pixels are design units.
QImage render(K kind, const CanvasMascotFlags &flags, const CanvasMotion &motion)
{
    QImage image(320, 380, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Clearing it lets a test take alpha 0 to mean that
    // nothing was painted there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CanvasMascot::draw(painter, image.size(), kind, flags, motion);
    return image;
}

// Compares alpha too, so an unpainted pixel can't match an opaque colour. With the default of 3, a
// red of 37 accepts 34 to 40.
bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

struct MascotColours
{
    K kind;
    const char *dark, *light, *eyes;
};

const MascotColours palettes[] = {
    {K::dragon, "#258882", "#77D9BF", "#252C48"}, {K::fox, "#C4583C", "#FFAD60", "#252C48"},
    {K::owl, "#5C367E", "#BB91E9", "#252C48"},    {K::penguin, "#202C50", "#5473A0", "#252C48"},
    {K::robot, "#3344A8", "#749DF5", "#73EDFF"},
};

// Tests each channel alone and ignores alpha, so callers check opacity themselves. For the dragon,
// red runs from 37 to 119 and passes from 34 to 122 with the slack.
bool between(QColor c, QColor a, QColor b, int slack = 3)
{
    auto inside = [slack](int v, int x, int y) { return v >= std::min(x, y) - slack && v <= std::max(x, y) + slack; };
    return inside(c.red(), a.red(), b.red()) && inside(c.green(), a.green(), b.green())
        && inside(c.blue(), a.blue(), b.blue());
}

} // namespace

TEST(CanvasMascotTest, motions_follow_the_absolute_clock)
{
    // The flags are positional: animate, speaking, waving, walking.
    const CanvasMascotFlags idle{true, false, false, false};
    const CanvasMascotFlags walking{true, false, false, true};
    const CanvasMascotFlags waving{true, false, true, false};
    const double t = 0.3;
    EXPECT_NEAR(CanvasMotion::at(idle, t, false).bob, 2 * std::sin(2 * t), 1e-9);
    EXPECT_NEAR(CanvasMotion::at(walking, t, false).bob, 2 * std::sin(7 * t), 1e-9);
    EXPECT_NEAR(CanvasMotion::at(walking, t, false).legs, 3 * std::sin(7 * t), 1e-9);
    EXPECT_NEAR(CanvasMotion::at(waving, t, false).armDegrees, -110 + 18 * std::sin(6 * t), 1e-9);
    EXPECT_NEAR(CanvasMotion::at(idle, t, false).headDegrees, 2 * std::sin(1.5 * t), 1e-9);
    // At 0.3 s the sine of 3.3 is about -0.158, so this sample needs the absolute value: the
    // height is about 7.37, where a signed sine would give 2.63.
    EXPECT_NEAR(CanvasMotion::at(idle, t, false).mouthHeight, 5 + 15 * std::abs(std::sin(11 * t)), 1e-9);
    // The wave swings 18 degrees either side of -110.
    EXPECT_NEAR(CanvasMotion::at(waving, M_PI / 12, false).armDegrees, -92, 1e-9);
    // Here 6t is 3π/2 and the sine -1, so -110 - 18 = -128; at π/12 above, 6t is π/2 and gives
    // -92.
    EXPECT_NEAR(CanvasMotion::at(waving, M_PI / 4, false).armDegrees, -128, 1e-9);

    // The blink: the first 0.14 s of every 4.2 s.
    const double cycle = 4.2 * 1000;
    // 4200 s is 1000 whole blink cycles, so only the remainder may count. The samples on either
    // side of 0.14 s stay 0.01 s clear of it, as rounding in the remainder could tip the result
    // there.
    EXPECT_EQ(CanvasMotion::at(idle, cycle + 0.05, false).blink, 0.08);
    EXPECT_EQ(CanvasMotion::at(idle, cycle + 0.13, false).blink, 0.08);
    EXPECT_EQ(CanvasMotion::at(idle, cycle + 0.15, false).blink, 1.0);
    EXPECT_EQ(CanvasMotion::at(idle, cycle + 4.1, false).blink, 1.0);

    // Motion off, by the flag or by Reduce Motion: the rest pose; a waving arm stays raised.
    for (bool reduce : {false, true}) {
        const CanvasMascotFlags flags{reduce, true, true, true}; // animate only when motion is reduced
        // This instant falls inside a blink while motion is on, so an open eye proves that the
        // rest pose ignores the time.
        const CanvasMotion rest = CanvasMotion::at(flags, cycle + 0.05, reduce);
        EXPECT_EQ(rest.t, 0);
        EXPECT_EQ(rest.bob, 0);
        EXPECT_EQ(rest.legs, 0);
        EXPECT_EQ(rest.armDegrees, -110);
        EXPECT_EQ(rest.blink, 1.0);
        EXPECT_EQ(rest.mouthHeight, 5);
    }
}

TEST(CanvasMascotTest, styles_and_labels)
{
    EXPECT_EQ(CanvasMascot::forStyle("penguin"), K::penguin);
    EXPECT_EQ(CanvasMascot::forStyle("droid"), std::nullopt);
    EXPECT_EQ(CanvasMascot::forStyle("Fox"), std::nullopt);
    EXPECT_EQ(CanvasMascot::accessibleName(K::owl), "Owl AI agent");
    EXPECT_EQ(CanvasMascot::accessibleName(K::robot), "Robot AI agent");
}

TEST(CanvasMascotTest, each_mascot_shows_its_eyes_and_body_colours)
{
    for (const MascotColours &p : palettes) {
        const QImage image = render(p.kind, {}, {});
        const std::string name = CanvasMascot::styleName(p.kind).toStdString();
        // The middle of the left eye, below its highlight.
        EXPECT_TRUE(near(at(image, 128, 132), mascotHexColor(QString::fromLatin1(p.eyes)))) << name;
        // The body's flank, between its light and dark colours.
        EXPECT_TRUE(between(at(image, 100, 262), mascotHexColor(QString::fromLatin1(p.light)),
                            mascotHexColor(QString::fromLatin1(p.dark))))
            << name;
        EXPECT_EQ(at(image, 100, 262).alpha(), 255) << name;
        // The badge's "<" mark is white on all but the robot, whose panel shows its lights.
        const bool marks = near(at(image, 152, 258), Qt::white);
        // Equality tests both directions: a missing mark fails on four kinds, a white one fails on
        // the robot.
        EXPECT_EQ(marks, p.kind != K::robot) << name;
    }
    const QImage robot = render(K::robot, {}, {});
    EXPECT_TRUE(near(at(robot, 139, 247), mascotHexColor(u"#69E7FF")));
    EXPECT_TRUE(near(at(robot, 168, 247), mascotHexColor(u"#BCA1FF")));
    EXPECT_TRUE(near(at(robot, 152, 259), mascotHexColor(u"#69E7FF")));
    EXPECT_TRUE(near(at(robot, 140, 270), mascotHexColor(u"#BCA1FF")));
}

TEST(CanvasMascotTest, the_blink_squashes_only_the_eyes_and_highlights)
{
    const QRect leftEye(118, 110, 21, 30), rightEye(183, 110, 21, 30);
    for (K kind : allKinds) {
        CanvasMotion open, shut;
        shut.blink = 0.08;
        const QImage a = render(kind, {true}, open), b = render(kind, {true}, shut);
        int changed = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++changed;
                    ASSERT_TRUE(leftEye.contains(x, y) || rightEye.contains(x, y))
                        << CanvasMascot::styleName(kind).toStdString() << " at " << x << "," << y;
                }
        // Without this floor the test would pass if draw ignored blink, as no pixel would differ
        // and the check above would never run.
        EXPECT_GT(changed, 100);
    }
}

TEST(CanvasMascotTest, the_waving_arm_is_raised_at_rest)
{
    const CanvasMascotFlags waving{false, false, true, false};
    // Animate is off, so at() gives the rest pose, with the arm at -110 degrees rather than at
    // some point of its swing.
    const QImage up = render(K::owl, waving, CanvasMotion::at(waving, 0, false));
    const QImage down = render(K::owl, {}, {});
    // The right hand, turned -110 degrees about the shoulder, sits up and out to the right.
    EXPECT_EQ(at(up, 271, 204).alpha(), 255);
    EXPECT_EQ(at(down, 271, 204).alpha(), 0);
    EXPECT_EQ(at(up, 232, 290).alpha(), 0);
    EXPECT_EQ(at(down, 232, 290).alpha(), 255);
}

TEST(CanvasMascotTest, the_speaking_mouth_replaces_the_smile)
{
    const CanvasMascotFlags talking{false, true, false, false};
    const QImage open = render(K::penguin, talking, CanvasMotion::at(talking, 0, false));
    const QImage smile = render(K::penguin, {}, {});
    const QColor mouth = mascotHexColor(u"#26314F");
    EXPECT_TRUE(near(at(open, 160, 166), mouth));
    EXPECT_FALSE(near(at(smile, 160, 166), mouth));
    // The wide tolerance accepts a pixel blended with what surrounds the line: the mouth's red is
    // 38, so up to 78 passes.
    EXPECT_TRUE(near(at(smile, 160, 172), mouth, 40));
}

TEST(CanvasMascotTest, an_empty_canvas_draws_nothing)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (QSizeF size : {QSizeF(0, 0), QSizeF(-1, 50), QSizeF(50, 0)})
        CanvasMascot::draw(painter, size, K::dragon, {true}, {});
    painter.end();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(image.pixel(x, y), 0u);
}

TEST(CanvasMascotTest, the_view_ticks_only_while_visible_and_moving)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    QDateTime now = reference.addSecs(800'000'000);
    // The lambda captures by reference, so moving now on later changes the view's time without any
    // waiting.
    CanvasMascotView::setNowForTesting([&now] { return now; });
    bool reduce = false;
    setReduceMotionForTesting([&reduce] { return reduce; });
    const auto restore = qScopeGuard([] { // the hooks read locals: they are cleared however the test ends
        setReduceMotionForTesting({});
        CanvasMascotView::setNowForTesting({});
    });

    // Locals are destroyed in reverse order: the window and its child views go first, then the
    // guard clears the hooks, then the variables they read go.
    QWidget window;
    window.resize(400, 200);
    auto *still = new CanvasMascotView(K::owl, {false, false, true, true}, &window);
    auto *moving = new CanvasMascotView(K::owl, {true, false, true, true}, &window);
    still->setGeometry(0, 0, 160, 190);
    moving->setGeometry(200, 0, 160, 190);
    EXPECT_EQ(still->accessibleName(), "Owl AI agent");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(still->isTicking());
    EXPECT_TRUE(moving->isTicking());

    // With animate off, frames at different times are the same picture.
    const QImage first = still->grab().toImage();
    now = now.addMSecs(700);
    EXPECT_EQ(still->grab().toImage(), first);
    const QImage movingFirst = moving->grab().toImage();
    now = now.addMSecs(700);
    EXPECT_NE(moving->grab().toImage(), movingFirst);

    // Reduce Motion pauses the timeline at the next tick; hiding stops it too.
    reduce = true;
    // A tick has to come round before the view sees the new setting, so the event loop must run;
    // qWaitFor does that until the condition holds or time runs out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !moving->isTicking(); }));
    EXPECT_EQ(moving->motion().t, 0);
    reduce = false;
    // A stopped view has no tick to notice that reduce is false again. Setting even the same flags
    // makes it decide afresh.
    moving->setFlags(moving->flags());
    EXPECT_TRUE(moving->isTicking());
    window.hide();
    EXPECT_FALSE(moving->isTicking());
}
