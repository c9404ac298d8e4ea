#include "mascots/DroidBody.h"
#include "mascots/DroidBodyCache.h"
#include "mascots/DroidFace.h"
#include "mascots-screen/DroidFaceView.h"
#include "mascots-screen/DroidGalleryView.h"
#include "mascots-screen/DroidGallerySheet.h"
#include "mascots/DroidRobotPainter.h"
#include "mascots-screen/DroidRobotView.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestTheme.h"
#include "theme/ThemeStore.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using E = DroidExpression;
using P = DroidPose;

using vantle::test::saveScreenshot;

namespace {

// The whole droid at design size, so pixels are design units.
QImage renderDroid(E expression, P pose, const DroidLiveInputs &live = {})
{
    QImage image(320, 380, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDroidRobot(painter, image.size(), expression, pose, DroidPalette::standard(), live);
    return image;
}

bool cyanish(QColor c)
{
    return c.green() > 170 && c.blue() > 200 && c.red() < 150;
}

// The visor's dark navy glass.
bool visorGlass(QColor c)
{
    return c.alpha() == 255 && c.red() < 40 && c.green() < 50 && c.blue() < 90 && c.blue() > c.red();
}

// Marks space (120 x 76) to droid design space: the marks sit at (100, 75).
QPoint marks(double x, double y)
{
    return {int(100 + x), int(75 + y)};
}

} // namespace

TEST(DroidDrawingTest, chest_core_visor_and_eyes_show_their_colours)
{
    const QImage droid = renderDroid(E::explaining, P::automatic);
    // The chest core glows white to cyan near its highlight.
    const QColor core = droid.pixelColor(158, 245);
    EXPECT_GT(core.green(), 200);
    EXPECT_GT(core.blue(), 220);
    EXPECT_TRUE(visorGlass(droid.pixelColor(marks(-5, 50)))) << droid.pixelColor(marks(-5, 50)).name().toStdString();
    // Upright eyes, centred on x 30.5 and 80.5 of the marks.
    EXPECT_TRUE(cyanish(droid.pixelColor(marks(30, 31))));
    EXPECT_TRUE(cyanish(droid.pixelColor(marks(80, 31))));
    // The torso's shell is pale metal.
    const QColor torso = droid.pixelColor(105, 240);
    EXPECT_GT(torso.blue(), 180);
    EXPECT_EQ(torso.alpha(), 255);
}

TEST(DroidDrawingTest, a_shut_lid_leaves_a_sliver_and_gaze_moves_only_the_eyes)
{
    const QImage open = renderDroid(E::speaking, P::automatic);
    const QImage shut = renderDroid(E::speaking, P::automatic, {0, 1, 0});
    EXPECT_TRUE(cyanish(open.pixelColor(marks(30, 37))));
    EXPECT_TRUE(visorGlass(shut.pixelColor(marks(30, 37))));
    // The mouth is left as it was.
    EXPECT_EQ(open.pixelColor(marks(60, 56)), shut.pixelColor(marks(60, 56)));

    const QImage looking = renderDroid(E::speaking, P::automatic, {0.05, 0, 0});
    // Six units to the right: the left edge of the eye moves off its old place.
    EXPECT_TRUE(visorGlass(looking.pixelColor(marks(25, 31))));
    EXPECT_TRUE(cyanish(looking.pixelColor(marks(36, 31))));
    EXPECT_EQ(open.pixelColor(marks(60, 56)), looking.pixelColor(marks(60, 56)));
}

TEST(DroidDrawingTest, the_speaking_mouth_opens_above_one_percent)
{
    // Focused has a flat line at y 55; an open mouth reaches down past it.
    const QImage closed = renderDroid(E::focused, P::automatic, {0, 0, 0.01});
    const QImage speaking = renderDroid(E::focused, P::automatic, {0, 0, 1});
    EXPECT_TRUE(visorGlass(closed.pixelColor(marks(60, 63))));
    EXPECT_TRUE(cyanish(speaking.pixelColor(marks(60, 63))));
}

TEST(DroidDrawingTest, poses_move_the_arms)
{
    // The waving hand is up beside the head; relaxed it hangs by the legs.
    const QImage wave = renderDroid(E::happy, P::automatic);
    const QImage relaxed = renderDroid(E::happy, P::relaxed);
    EXPECT_EQ(wave.pixelColor(279, 113).alpha(), 255);
    EXPECT_EQ(relaxed.pixelColor(279, 113).alpha(), 0);
    EXPECT_EQ(relaxed.pixelColor(250, 323).alpha(), 255);
    const QImage celebrate = renderDroid(E::sleepy, P::celebrate);
    EXPECT_EQ(celebrate.pixelColor(37, 108).alpha(), 255);
    EXPECT_EQ(wave.pixelColor(37, 108).alpha(), 0);
}

TEST(DroidDrawingTest, the_body_is_drawn_once_per_pose_and_size)
{
    // Body and head shell are drawn once; the marks alone follow the live values.
    renderDroid(E::coding, P::thinking);
    const int drawn = DroidBodyCache::renderCount();
    for (int i = 1; i < 5; ++i)
        renderDroid(E::coding, P::thinking, {0.01 * i, 0.1 * i, 0});
    EXPECT_EQ(DroidBodyCache::renderCount(), drawn);
    // A new size needs a new body and a new head shell.
    QImage bigger(640, 760, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&bigger);
    paintDroidRobot(painter, bigger.size(), E::coding, P::thinking, DroidPalette::standard(), {});
    EXPECT_EQ(DroidBodyCache::renderCount(), drawn + 2);
    EXPECT_TRUE(DroidBodyCache::pixmap(P::thinking, DroidPalette::standard(), 0, 1).isNull());
}

TEST(DroidDrawingTest, views_are_single_accessible_elements)
{
    DroidRobotView robot(E::happy, P::automatic, DroidPalette::standard());
    EXPECT_EQ(robot.accessibleName(), "Happy robot");
    EXPECT_EQ(robot.accessibleDescription(), "Wave");
    robot.setPose(P::thinking);
    EXPECT_EQ(robot.accessibleDescription(), "Thinking");
    DroidFaceView face(E::curious, DroidPalette::standard());
    EXPECT_EQ(face.accessibleName(), "Curious agent face");
    face.resize(0, 0);
    EXPECT_EQ(face.grab().size(), QSize(0, 0));
}

TEST(DroidDrawingTest, the_gallery_shows_twelve_droids_in_three_columns_at_720)
{
    vantle::test::TestTheme themeStore;
    DroidGallerySheet sheet(themeStore);
    EXPECT_GE(sheet.minimumWidth(), 720);
    EXPECT_GE(sheet.minimumHeight(), 640);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    DroidGalleryView *gallery = sheet.gallery();
    EXPECT_EQ(DroidGalleryView::columnsFor(672), 3);
    EXPECT_EQ(DroidGalleryView::columnsFor(672 + 228), 4);
    EXPECT_EQ(DroidGalleryView::columnsFor(100), 1);
    EXPECT_EQ(gallery->columnCount(), 3);
    ASSERT_EQ(gallery->droids().size(), 12);
    EXPECT_EQ(gallery->droids().first()->accessibleName(), "Happy robot");
    EXPECT_EQ(gallery->droids().last()->accessibleName(), "Winking robot");

    QComboBox *menu = gallery->poseMenu();
    ASSERT_EQ(menu->count(), 6);
    EXPECT_EQ(menu->itemText(0), "Automatic");
    menu->setCurrentIndex(menu->findText("Thinking"));
    for (DroidRobotView *droid : gallery->droids())
        EXPECT_EQ(droid->resolvedPose(), P::thinking);
    menu->setCurrentIndex(menu->findText("Automatic"));
    for (DroidRobotView *droid : gallery->droids())
        EXPECT_EQ(droid->resolvedPose(), droidDefaultPose(droid->expression()));

    EXPECT_TRUE(saveScreenshot(sheet, QStringLiteral("droid-gallery")));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}
