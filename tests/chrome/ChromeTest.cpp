/*
 * Tests the round window buttons and the sheet frame that carries them by building real widgets,
 * sampling pixels from what they paint and sending them mouse clicks. Host places a WindowControls
 * inside a larger window, so that clicks can also land beside it; SheetChromeTest adds filler
 * content and a theme that a test can switch. Actions are lambdas that count calls in locals of
 * the test, and expected sheet colours come from the theme's palette. A last test covers how a
 * colour is written as CSS text.
 */
#include "chrome/CssRgba.h"
#include "chrome/SheetChrome.h"
#include "chrome/WindowControls.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TestTheme.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using vantle::test::saveScreenshot;

namespace {

using Button = WindowControls::Button;

// The grab is an image in device pixels while callers pass logical points, so the point is scaled
// first: at a ratio of 2, (6, 12) reads image pixel (12, 24).
QColor pixel(QWidget &widget, QPoint at)
{
    return widget.grab().toImage().pixelColor(at * widget.devicePixelRatioF());
}

// Compares each channel on its own and ignores alpha. With the default tolerance 100 matches 102
// but not 103, which leaves room for rounding when a colour is painted and read back.
bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A window with the controls at (40, 40) and room around them.
struct Host
{
    explicit Host(WindowControls *controls)
        : controls(controls)
    {
        window.resize(200, 120);
        // The window becomes the Qt parent and so deletes the controls; tests pass a bare new and
        // never delete it. This comes before window.show() because a child added to a visible
        // parent would stay hidden.
        controls->setParent(&window);
        controls->move(40, 40);
        controls->resize(controls->sizeHint());
        window.show();
    }
    // Clicks a point given in the controls' own coordinates.
    void click(QPointF local)
    {
        // Local (6, 12) becomes (46, 52) in the window. Where no child lies under that point,
        // childAt gives null and the window itself receives the click, as a real press there would
        // do. The position is then mapped back into the receiver's own coordinates.
        const QPoint at = (local + QPointF(controls->pos())).toPoint();
        QWidget *target = window.childAt(at);
        if (!target)
            target = &window;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
    }
    QWidget window;
    WindowControls *controls;
};

TEST(WindowControls, colours_and_labels)
{
    // QColor holds more than 8 bits per channel and compares them exactly, so the expected values
    // are built from the same kind of fractions and not from 0-255 integers.
    EXPECT_EQ(WindowControls::colour(Button::close), QColor::fromRgbF(1.0f, 0.37f, 0.34f));
    EXPECT_EQ(WindowControls::colour(Button::minimise), QColor::fromRgbF(1.0f, 0.74f, 0.18f));
    EXPECT_EQ(WindowControls::colour(Button::zoom), QColor::fromRgbF(0.16f, 0.78f, 0.25f));
    EXPECT_EQ(WindowControls::accessibilityLabel(Button::close), QStringLiteral("Close"));
    EXPECT_EQ(WindowControls::accessibilityLabel(Button::minimise), QStringLiteral("Minimise"));
    EXPECT_EQ(WindowControls::accessibilityLabel(Button::zoom), QStringLiteral("Zoom"));
}

TEST(WindowControls, three_circles_laid_out_gap_apart_with_padding)
{
    int closes = 0, minimises = 0, zooms = 0;
    Host host(new WindowControls([&] { ++closes; }, [&] { ++minimises; }, [&] { ++zooms; }, 12, 8));
    WindowControls &c = *host.controls;
    EXPECT_EQ(c.buttons(), (QList<Button>{Button::close, Button::minimise, Button::zoom}));
    // With a circle size of 12 and a gap of 8 this is 52 by 24: three circles and two gaps across,
    // one circle with 6 of padding above and below.
    EXPECT_EQ(c.sizeHint(), QSize(3 * 12 + 2 * 8, 12 + 2 * 6));
    // Each circle starts 12 + 8 = 20 after the one before it, and the top of 6 is the vertical
    // padding.
    EXPECT_EQ(c.dotRect(Button::close), QRectF(0, 6, 12, 12));
    EXPECT_EQ(c.dotRect(Button::minimise), QRectF(20, 6, 12, 12));
    EXPECT_EQ(c.dotRect(Button::zoom), QRectF(40, 6, 12, 12));
    for (Button b : c.buttons()) {
        EXPECT_EQ(c.buttonWidget(b)->accessibleName(), WindowControls::accessibilityLabel(b));
        EXPECT_TRUE(near(pixel(c, c.dotRect(b).center().toPoint()), WindowControls::colour(b)));
    }
    saveScreenshot(host.window, QStringLiteral("window-controls-three"));

    // Neighbouring centres are 20 apart and the reach is 15, so a click on a centre belongs to one
    // button only. A count other than one would mean that a click went to the wrong action.
    host.click(c.dotRect(Button::zoom).center());
    host.click(c.dotRect(Button::close).center());
    host.click(c.dotRect(Button::minimise).center());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(minimises, 1);
    EXPECT_EQ(zooms, 1);
}

TEST(WindowControls, clickable_circle_reaches_nine_points_past_the_drawn_edge)
{
    int closes = 0;
    // An empty action leaves its button out, so only the close circle exists here and its centre
    // is (6, 12).
    Host host(new WindowControls([&] { ++closes; }, {}, {}, 12, 8));
    WindowControls &c = *host.controls;
    const QPointF centre = c.dotRect(Button::close).center();

    // Clickable diameter 30 = 12 + 18: radius 15 around the centre, also
    // outside the widget, where the press lands on the parent.
    EXPECT_EQ(c.buttonAt(centre + QPointF(-14.5, 0)), Button::close);
    EXPECT_EQ(c.buttonAt(centre + QPointF(0, 14.5)), Button::close);
    EXPECT_EQ(c.buttonAt(centre + QPointF(-15.5, 0)), std::nullopt);
    // The diagonal distance is about 15.13, just over the radius of 15, although each offset taken
    // alone is below it.
    EXPECT_EQ(c.buttonAt(centre + QPointF(10.7, 10.7)), std::nullopt) << "a circle, not a square";

    // This is (-8, 12) locally and (32, 52) in the window, left of the controls at x = 40. The
    // parent gets the press, and the close action must still run.
    host.click(centre + QPointF(-14, 0));
    EXPECT_EQ(closes, 1) << "left of the widget, on the parent";
    // Local y is 12 - 13 = -1, one point above the top edge of the widget.
    host.click(centre + QPointF(0, -13));
    EXPECT_EQ(closes, 2) << "above the widget";
    host.click(centre + QPointF(-17, 0));
    EXPECT_EQ(closes, 2) << "beyond the clickable circle";
    EXPECT_EQ(c.sizeHint(), QSize(12, 24)) << "the reach takes no layout space";
}

TEST(WindowControls, only_zoom_is_a_single_green_circle)
{
    int zooms = 0;
    Host host(new WindowControls(
        {}, {}, [&] { ++zooms; }, 12, 8));
    WindowControls &c = *host.controls;
    EXPECT_EQ(c.buttons(), QList<Button>{Button::zoom});
    EXPECT_EQ(c.sizeHint(), QSize(12, 24)) << "no gaps";
    EXPECT_EQ(c.dotRect(Button::zoom), QRectF(0, 6, 12, 12));
    // A button without an action has no widget either, so callers must expect null here.
    EXPECT_EQ(c.buttonWidget(Button::close), nullptr);
    EXPECT_TRUE(near(pixel(c, QPoint(6, 12)), WindowControls::colour(Button::zoom)));
    host.click(QPointF(6, 12));
    EXPECT_EQ(zooms, 1);
}

TEST(WindowControls, where_circles_overlap_the_later_one_wins)
{
    Host host(new WindowControls([] {}, [] {}, {}, 12, 8));
    // Halfway between the close and minimise circles: within both reaches.
    EXPECT_EQ(host.controls->buttonAt(QPointF(16, 12)), Button::minimise);
    // x = 5 is 21 away from the minimise centre at 26, beyond its reach, so only close can claim
    // it.
    EXPECT_EQ(host.controls->buttonAt(QPointF(5, 12)), Button::close);
}

class SheetChromeTest : public ::testing::Test
{
protected:
    // The label is given an object name because the sheet's title is a QLabel too, and a search by
    // type alone could find that one. The list is looked up by type in the list test.
    QWidget *makeContent()
    {
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *label = new QLabel(QStringLiteral("Host: build-box.local"), content);
        label->setObjectName(QStringLiteral("contentLabel"));
        layout->addWidget(label);
        auto *list = new QListWidget(content);
        list->addItems({QStringLiteral("first entry"), QStringLiteral("second entry")});
        list->setCurrentRow(1);
        layout->addWidget(list);
        return content;
    }

    // As a fixture member the theme outlives the sheets, which are locals of the test bodies and
    // refer to it.
    vantle::test::TestTheme theme;
};

TEST_F(SheetChromeTest, themed_bar_title_and_background)
{
    int closes = 0;
    // The title holds a tag on purpose: a label left to detect the format itself could take it for
    // markup, hence the check for PlainText below.
    SheetChrome sheet(
        makeContent(), QStringLiteral("SSH hosts <b>"), [&] { ++closes; }, theme);
    sheet.resize(420, 260);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const Palette p = theme.palette();

    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("SSH hosts <b>")) << "verbatim";
    EXPECT_EQ(sheet.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet.titleLabel()->palette().color(QPalette::WindowText), Color::fromHex(p.plain));
    ASSERT_NE(sheet.windowControls(), nullptr);
    EXPECT_EQ(sheet.windowControls()->buttons(), QList<Button>{Button::close});
    EXPECT_EQ(sheet.windowControls()->dotSize(), 12.0);
    EXPECT_EQ(sheet.windowControls()->gap(), 8.0);

    // Close circle 16 points in from the left, title 12 points after it.
    const QPoint dot
        = sheet.windowControls()->mapTo(&sheet, sheet.windowControls()->dotRect(Button::close).topLeft().toPoint());
    EXPECT_EQ(dot.x(), 16);
    EXPECT_EQ(sheet.titleLabel()->x(), 16 + 12 + 12);
    // 24 is the height of the controls, 12 + 2 * 6, and the bar adds 16 for a total of 40.
    EXPECT_EQ(sheet.header()->height(), 24 + 16);

    // y = 4 lies inside the 40-high bar, and x = 300 is well to the right of where the title
    // starts. The next point is near the bottom left corner of the 260-high sheet.
    EXPECT_TRUE(near(pixel(sheet, QPoint(300, 4)), Color::fromHex(p.surface))) << "bar on the surface colour";
    EXPECT_TRUE(near(pixel(sheet, QPoint(2, 250)), Color::fromHex(p.background))) << "sheet on the background";
    EXPECT_EQ(sheet.palette().color(QPalette::Highlight), Color::fromHex(p.accent)) << "accent tint";
    saveScreenshot(sheet, QStringLiteral("sheet-chrome-matrix"));

    const QPoint closeCentre = sheet.windowControls()->mapTo(
        sheet.header(), sheet.windowControls()->dotRect(Button::close).center().toPoint());
    QTest::mouseClick(sheet.windowControls(), Qt::LeftButton, {},
                      sheet.windowControls()->dotRect(Button::close).center().toPoint());
    EXPECT_EQ(closes, 1);
    // 13 left of the centre is past the drawn radius of 6 but within the reach of 15. The press
    // goes to the header, so the bar has to pass it on to the close action.
    QTest::mouseClick(sheet.header(), Qt::LeftButton, {}, closeCentre - QPoint(13, 0));
    EXPECT_EQ(closes, 2) << "the reach past the circle works inside the bar's padding";
}

TEST_F(SheetChromeTest, theme_switch_recolours_everything_at_once)
{
    SheetChrome sheet(
        makeContent(), QStringLiteral("Hooks"), [] {}, theme);
    sheet.resize(420, 260);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    // The sheet is already on screen and is not rebuilt or shown again; the test runs no event
    // loop before the checks, so the new colours must be in place when setTheme returns.
    theme.setTheme(AppTheme::light);
    const Palette light = Palette::forTheme(AppTheme::light);
    EXPECT_TRUE(near(pixel(sheet, QPoint(300, 4)), Color::fromHex(light.surface)));
    EXPECT_TRUE(near(pixel(sheet, QPoint(2, 250)), Color::fromHex(light.background)));
    EXPECT_EQ(sheet.titleLabel()->palette().color(QPalette::WindowText), Color::fromHex(light.plain));
    EXPECT_EQ(sheet.palette().color(QPalette::Highlight), Color::fromHex(light.accent));
    // makeContent sets no colour on this label, so the new text colour has to reach it through the
    // sheet.
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("contentLabel"))->palette().color(QPalette::WindowText),
              Color::fromHex(light.plain));
    saveScreenshot(sheet, QStringLiteral("sheet-chrome-light"));

    // A second switch shows that the sheet keeps following the theme after its first change.
    theme.setTheme(AppTheme::amber);
    const Palette amber = Palette::forTheme(AppTheme::amber);
    EXPECT_TRUE(near(pixel(sheet, QPoint(300, 4)), Color::fromHex(amber.surface)));
    EXPECT_TRUE(near(pixel(sheet, QPoint(2, 250)), Color::fromHex(amber.background)));
    saveScreenshot(sheet, QStringLiteral("sheet-chrome-amber"));
}

TEST_F(SheetChromeTest, no_close_action_and_empty_title)
{
    // An empty action means no controls at all, so the title moves from 40 to the left padding of
    // 16.
    SheetChrome noClose(makeContent(), QStringLiteral("Legal"), {}, theme);
    noClose.resize(300, 200);
    noClose.show();
    EXPECT_EQ(noClose.windowControls(), nullptr);
    EXPECT_EQ(noClose.titleLabel()->x(), 16);
    EXPECT_EQ(noClose.header()->height(), 24 + 16) << "the bar keeps its height";
    saveScreenshot(noClose, QStringLiteral("sheet-chrome-no-close"));

    // A lambda that does nothing still counts as a close action, unlike {}, so the controls exist
    // here even though the title is empty.
    SheetChrome untitled(
        makeContent(), QString(), [] {}, theme);
    untitled.resize(300, 200);
    untitled.show();
    EXPECT_EQ(untitled.header()->height(), 24 + 16);
    ASSERT_NE(untitled.windowControls(), nullptr);
}

TEST_F(SheetChromeTest, lists_show_the_sheet_background)
{
    SheetChrome sheet(
        makeContent(), QStringLiteral("Servers"), [] {}, theme);
    sheet.resize(420, 260);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto *list = sheet.findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
    // Four points in from the bottom right corner of the viewport, below the two short entries,
    // where only the list's own background could cover the sheet's.
    const QPoint belowItems
        = list->viewport()->mapTo(&sheet, QPoint(list->viewport()->width() - 4, list->viewport()->height() - 4));
    EXPECT_TRUE(near(pixel(sheet, belowItems), Color::fromHex(theme.palette().background)));
}

TEST_F(SheetChromeTest, filling_a_sheet_covers_it_edge_to_edge_and_closing_rejects_it)
{
    QDialog dialog;
    SheetChrome *chrome = SheetChrome::fill(
        &dialog, makeContent(), QStringLiteral("Servers"), [&dialog] { dialog.reject(); }, theme);
    EXPECT_EQ(chrome->parentWidget(), &dialog);
    EXPECT_EQ(chrome->titleLabel()->text(), QStringLiteral("Servers"));
    // Resizing after the fill shows that the chrome follows the dialog's size and does not just
    // take it once.
    dialog.resize(420, 260);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(chrome->geometry(), dialog.rect());

    ASSERT_NE(chrome->windowControls(), nullptr);
    chrome->windowControls()->buttonWidget(WindowControls::Button::close)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Rejected is 0, which is also the result of a dialog that has not finished, so the hidden
    // dialog is what proves that the action ran.
    EXPECT_FALSE(dialog.isVisible());
}

TEST(CssRgba, a_colour_reads_as_rgba_with_its_own_alpha_or_the_one_given)
{
    // Alpha is written as a fraction: 255 gives 1 and 0 gives 0. A second argument replaces the
    // colour's own alpha.
    const QColor colour(10, 20, 30, 255);
    EXPECT_EQ(cssRgba(colour), QStringLiteral("rgba(10,20,30,1)"));
    EXPECT_EQ(cssRgba(colour, 0.25), QStringLiteral("rgba(10,20,30,0.25)"));
    EXPECT_EQ(cssRgba(QColor(10, 20, 30, 0)), QStringLiteral("rgba(10,20,30,0)"));
}

} // namespace
