#include "devices-screen/DeviceSkin.h"
#include "support/Wait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using vantle::test::waitUntil;

namespace {

QImage solid(QSize size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What the skin's window shows on the screen, as the window system has it.
QImage onScreen(QWidget &window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

struct ShapeChange
{
    const char *name;
    std::function<void(DeviceSkin &)> apply;
};

} // namespace

// The body is drawn again for every new shape (the first at once, later ones
// aside): once that is done the skin looks exactly like one made in that
// shape, never like the old body stretched onto it.
TEST(DeviceSkinTest, a_new_shape_gets_its_own_body)
{
    const QSize start(300, 520);
    const QSize wider(420, 760);
    const std::vector<ShapeChange> changes{
        {"resized", [&](DeviceSkin &skin) { skin.resize(wider); }},
        {"another kind", [](DeviceSkin &skin) { skin.setKind(Simulator::Kind::Pad); }},
        {"a picture of another shape", [](DeviceSkin &skin) { skin.setImage(solid({1000, 1000}, Qt::red)); }},
    };
    for (const ShapeChange &change : changes) {
        SCOPED_TRACE(change.name);
        DeviceSkin skin;
        skin.resize(start);
        skin.show();
        const QImage before = skin.grab().toImage();
        change.apply(skin);

        DeviceSkin fresh;
        change.apply(fresh);
        fresh.resize(skin.size());
        fresh.show();
        EXPECT_TRUE(waitUntil([&] { return skin.grab().toImage() == fresh.grab().toImage(); }));
        EXPECT_NE(skin.grab().toImage(), before);
    }
}

// A new picture of the same size reaches the window once it is scaled, though
// only the screen is repainted for it.
TEST(DeviceSkinTest, a_new_picture_of_the_same_size_replaces_the_shown_one)
{
    DeviceSkin skin;
    skin.resize(300, 520);
    skin.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&skin));
    const QSize frame(600, 1300);
    const QPoint centre = skin.screenRect().center().toPoint();
    skin.setImage(solid(frame, Qt::red));
    ASSERT_TRUE(waitUntil([&] { return onScreen(skin).pixelColor(centre) == QColor(Qt::red); }));
    skin.setImage(solid(frame, Qt::blue));
    EXPECT_TRUE(waitUntil([&] { return onScreen(skin).pixelColor(centre) == QColor(Qt::blue); }));
    EXPECT_EQ(skin.scaledImage().pixelColor(0, 0), QColor(Qt::blue));
}
