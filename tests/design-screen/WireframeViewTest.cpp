/*
 * Checks the map that shows spec files as cards joined by arrows: the arrow geometry, which files
 * get a card, the captions, the outline of the open screen, clicks, the empty state and when
 * previews are built. The tests write JSON specs into a temporary project, let the store list them
 * and have the view build its cards from that. Files must be on disk before the store is
 * refreshed. The helpers measure cards in the grid's coordinates and hand those rectangles to the
 * arrow code. A test keeps one view throughout, so calling show() again tests rebuilding.
 */
#include "design-screen/SpecButton.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/WireframeArrows.h"
#include "design-screen/WireframeCard.h"
#include "design-screen/WireframeGrid.h"
#include "design-screen/WireframeView.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "project/ProjectStore.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestTheme.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vantle::test::saveScreenshot;
using vantle::test::screenshotFolder;
using vantle::test::TempProject;
using vantle::test::waitUntil;

// The title goes in as raw JSON, so callers bring its quotes along, as in R"("Home")". Each target
// becomes a button with a navigate action, and an empty list leaves a vstack with an empty
// `children` array.
QByteArray screenNavigatingTo(const char *title, const QStringList &targets)
{
    QByteArray children;
    for (const QString &target : targets) {
        if (!children.isEmpty())
            children += ',';
        children += R"({"type": "button", "label": "Go", "action": {"type": "navigate", "screen": ")" + target.toUtf8()
                    + R"("}})";
    }
    return R"({"title": )" + QByteArray(title) + R"(, "root": {"type": "vstack", "children": [)" + children + "]}}";
}

// A project of spec files, the store listing them and the map over it.
class WireframeViewTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;
    vantle::test::TestTheme themeStore;

    // Runs once all members are built, so the folder of `project`, declared further down, exists
    // by now.
    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    // Lists the specs anew and rebuilds the map, so a test can rewrite its files and call this
    // again. The view is made on the first call only; the explicit reload() makes later calls read
    // changed files even when the list of names is the same. Events are processed last so that
    // layout and queued work are done before a test measures cards.
    WireframeView &show()
    {
        store.refreshAvailableSpecs(project.path());
        if (!view) {
            view = std::make_unique<WireframeView>(store, themeStore, images);
            view->resize(640, 760);
            view->show();
        }
        view->reload();
        QCoreApplication::processEvents();
        return *view;
    }
    QString line(int card, const char *name) const
    {
        const QLabel *label = view->cards().at(card)->parentWidget()->findChild<QLabel *>(QLatin1String(name));
        return label ? label->toolTip() : u"<none>"_qs;
    }
    // Cards may sit deeper than directly under the grid, so the corner is mapped and not taken
    // from pos(). Arrows and the scrolled area are compared in these same coordinates.
    QRectF cardRect(int index) const
    {
        const WireframeCard *card = view->cards().at(index);
        return QRectF(card->mapTo(view->grid(), QPoint(0, 0)), QSizeF(card->size()));
    }
    // An arrow is three strokes, a shaft and two head lines, so six strokes count as two arrows.
    // Anchors are keyed by screen ID, the name a navigate target has to match.
    qsizetype arrowCount() const
    {
        QMap<QString, QRectF> anchors;
        for (int index = 0; index < view->cards().size(); ++index)
            anchors.insert(view->cards().at(index)->screenID(), cardRect(index));
        return WireframeArrows::allStrokes(view->screens(), anchors).size() / 3;
    }
    // Login points at the given target and home at nothing. Home sorts first, so it is card 0 and
    // login card 1.
    void linkedPair(const char *loginTarget)
    {
        project.write(u"design/home.json"_qs, screenNavigatingTo(R"("Home")", {}));
        project.write(u"design/login.json"_qs, screenNavigatingTo(R"("Login")", {QString::fromUtf8(loginTarget)}));
    }

    TempProject project;
    UISpecStore store;
    ImageFileCache images;
    // Declared last and so destroyed first, while the store, theme and images it was built with
    // still exist.
    std::unique_ptr<WireframeView> view;
};

// Being near an edge's coordinate is not enough: for a rectangle from (0, 0) to (170, 300), the
// point (170, 900) has the x of the right edge but lies far below it. Hence the point must also be
// inside, with the same 0.01 tolerance for rounding.
bool onBorder(const QRectF &rect, const QPointF &point)
{
    const auto near = [](qreal a, qreal b) { return std::abs(a - b) < 0.01; };
    const bool insideX = point.x() >= rect.left() - 0.01 && point.x() <= rect.right() + 0.01;
    const bool insideY = point.y() >= rect.top() - 0.01 && point.y() <= rect.bottom() + 0.01;
    return insideX && insideY
           && (near(point.x(), rect.left()) || near(point.x(), rect.right()) || near(point.y(), rect.top())
               || near(point.y(), rect.bottom()));
}

// Pure geometry, with no view or project, so the expected points can be worked out by hand.
TEST(WireframeArrowsTest, arrows_run_from_border_to_border_with_a_two_stroke_head)
{
    const QRectF source(0, 0, 170, 300);
    // A target at the centre gives no direction, so the centre itself comes back. (1000, 150) is
    // level with the centre (85, 150) and leaves through the right edge at x 170; (85, -40) is
    // straight above and leaves through the top at y 0.
    EXPECT_EQ(WireframeArrows::edgePoint(source, source.center()), source.center());
    EXPECT_EQ(WireframeArrows::edgePoint(source, QPointF(1000, 150)), QPointF(170, 150));
    EXPECT_EQ(WireframeArrows::edgePoint(source, QPointF(85, -40)), QPointF(85, 0));

    const QRectF below(0, 340, 170, 300);
    const QList<QLineF> strokes = WireframeArrows::arrowStrokes(source, below);
    ASSERT_EQ(strokes.size(), 3);
    // The line between the centres (85, 150) and (85, 490) leaves the upper box at y 300 and meets
    // the lower one at y 340, so only the gap of 40 is drawn.
    EXPECT_EQ(strokes[0], QLineF(QPointF(85, 300), QPointF(85, 340)));
    // Both head lines start at the tip and run back 10 units, one to each side of the shaft.
    for (const QLineF &head : strokes.mid(1)) {
        EXPECT_EQ(head.p1(), QPointF(85, 340));
        EXPECT_NEAR(head.length(), 10, 1e-9);
        EXPECT_LT(head.p2().y(), 340); // the head points down
        EXPECT_NEAR(std::abs(head.p2().x() - 85), 10 * std::sin(WireframeArrows::HeadAngle), 1e-9);
    }
}

// The whole path from files to strokes: the diagram gets no card, the cards come in path order,
// and the caption shows the target without its `.json`.
TEST_F(WireframeViewTest, two_linked_specs_give_two_cards_and_one_arrow)
{
    linkedPair("design/home.json");
    project.write(u"docs/flow.mmd"_qs, "graph TD; A-->B");
    show();
    ASSERT_EQ(view->cards().size(), 2);
    EXPECT_EQ(view->cards().at(0)->screenID(), u"design/home.json"_qs);
    EXPECT_EQ(view->cards().at(1)->screenID(), u"design/login.json"_qs);
    EXPECT_EQ(line(1, "wireframeTitle"), u"Login"_qs);
    EXPECT_EQ(line(1, "wireframeID"), u"design/login.json"_qs);
    EXPECT_EQ(line(1, "wireframeTargets"), u"\u2192 design/home"_qs);
    EXPECT_EQ(line(0, "wireframeTargets"), u"<none>"_qs);
    EXPECT_EQ(view->emptyState(), nullptr);

    const QList<QLineF> strokes = WireframeArrows::allStrokes(view->screens(), {{u"design/home.json"_qs, cardRect(0)},
                                                                                {u"design/login.json"_qs, cardRect(1)}});
    ASSERT_EQ(strokes.size(), 3);
    // The shaft runs from the screen holding the button to the one it opens, so it starts on
    // login, card 1, and ends on home, card 0.
    EXPECT_TRUE(onBorder(cardRect(1), strokes[0].p1()));
    EXPECT_TRUE(onBorder(cardRect(0), strokes[0].p2()));
    EXPECT_FALSE(cardRect(0).intersects(cardRect(1)));
}

// Captions list what a spec asks for, while arrows need a target that equals another card's ID.
// Each row overwrites the same two files, so the one view is rebuilt four times.
TEST_F(WireframeViewTest, targets_draw_arrows_only_to_other_cards_named_exactly)
{
    struct Row
    {
        const char *name;
        QStringList loginTargets;
        QStringList homeTargets;
        const char *caption;
        int arrows;
    };
    // "home" is not "design/home.json", so it is captioned but gets no arrow, and neither does a
    // screen pointing at itself. Naming a target twice repeats it in the caption but draws one
    // arrow; two screens naming each other get one arrow for each direction.
    const Row rows[] = {
        {"a bare name is no card", {u"home"_qs}, {}, "\u2192 home", 0},
        {"self", {u"design/login.json"_qs}, {}, "\u2192 design/login", 0},
        {"named twice", {u"design/home.json"_qs, u"design/home.json"_qs}, {}, "\u2192 design/home, design/home", 1},
        {"each other", {u"design/home.json"_qs}, {u"design/login.json"_qs}, "\u2192 design/home", 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        project.write(u"design/home.json"_qs, screenNavigatingTo(R"("Home")", row.homeTargets));
        project.write(u"design/login.json"_qs, screenNavigatingTo(R"("Login")", row.loginTargets));
        show();
        ASSERT_EQ(view->cards().size(), 2);
        EXPECT_EQ(line(1, "wireframeTargets"), QString::fromUtf8(row.caption));
        EXPECT_EQ(arrowCount(), row.arrows);
    }
}

// A missing title, a title that is no string and an empty one all fall back to the file name. A
// JSON file with neither `root` nor `screen` is left off the map, which is why e-notes.json is not
// among the expected IDs.
TEST_F(WireframeViewTest, captions_and_trees_of_odd_specs)
{
    project.write(u"a-untitled.json"_qs, R"({"root": {"type": "text"}})");
    project.write(u"b-number.json"_qs, R"({"title": 5, "root": {"type": "text"}})");
    project.write(u"c-empty.json"_qs, R"({"title": "", "root": {"type": "text"}})");
    project.write(u"d-screen.json"_qs,
                  R"({"title": "Wrapped", "screen": {"type": "button", "action": {"type": "goto", "to": "x"}}})");
    project.write(u"e-notes.json"_qs, R"({"notes": "no spec"})");
    project.write(u"home.json"_qs, screenNavigatingTo(R"("Top home")", {}));
    project.write(u"login.json"_qs, screenNavigatingTo(R"("Top login")", {u"home.json"_qs}));
    show();
    QStringList ids;
    for (const WireframeScreen &screen : view->screens())
        ids.append(screen.id);
    EXPECT_EQ(ids, (QStringList{u"a-untitled.json"_qs, u"b-number.json"_qs, u"c-empty.json"_qs, u"d-screen.json"_qs,
                                u"home.json"_qs, u"login.json"_qs}));
    EXPECT_EQ(line(0, "wireframeTitle"), u"a-untitled.json"_qs);
    EXPECT_EQ(line(1, "wireframeTitle"), u"b-number.json"_qs);
    EXPECT_EQ(line(2, "wireframeTitle"), u"c-empty.json"_qs);
    const WireframeScreen &wrapped = view->screens().at(3);
    // This spec has `screen` but no `root`. It still gets a card, but with an empty vstack for its
    // tree, so the button and its action add neither a child nor a target.
    EXPECT_EQ(wrapped.root->type(), u"vstack"_qs);
    EXPECT_TRUE(wrapped.root->children().isEmpty());
    EXPECT_TRUE(wrapped.targets.isEmpty());
    EXPECT_EQ(arrowCount(), 1); // login.json to home.json at the top of the project
}

// Follows a click from the card through the store and back to the map: the store changes its file
// and mode, and the outline then moves to the other card.
TEST_F(WireframeViewTest, the_open_screen_has_the_accent_outline_and_a_click_opens_one)
{
    linkedPair("design/home.json");
    ASSERT_TRUE(store.openSpec(u"design/home.json"_qs));
    // Set before the click, so that finding canvas mode afterwards shows that the click switched
    // it.
    store.setMode(DesignMode::flow);
    show();
    ASSERT_EQ(view->cards().size(), 2);
    EXPECT_TRUE(view->cards().at(0)->isOpen());
    EXPECT_FALSE(view->cards().at(1)->isOpen());
    const QImage home = view->cards().at(0)->grab().toImage();
    const QImage login = view->cards().at(1)->grab().toImage();
    const qreal ratio = home.devicePixelRatio();
    // The grabbed image is in device pixels, so the logical x of 85 is scaled: at a ratio of 2 it
    // is 170. Row 0 is the card's top edge, where the outline is drawn.
    const QPoint topMiddle(int(85 * ratio), 0);
    EXPECT_EQ(home.pixelColor(topMiddle).rgb(), Color::fromHex(themeStore.palette().accent).rgb());
    EXPECT_NE(login.pixelColor(topMiddle).rgb(), Color::fromHex(themeStore.palette().accent).rgb());

    // The login screen's button lies under the click: the preview takes none.
    WireframeCard *card = view->cards().at(1);
    auto *button = card->findChild<SpecButton *>();
    ASSERT_TRUE(button);
    // The button's centre is mapped into the card, whose coordinates the click uses.
    QTest::mouseClick(card, Qt::LeftButton, {}, button->mapTo(card, button->rect().center()));
    EXPECT_EQ(store.currentFile(), u"design/login.json"_qs);
    EXPECT_EQ(store.mode(), DesignMode::canvas);
    EXPECT_EQ(store.title(), u"Login"_qs);
    EXPECT_EQ(view->previewState().alertMessage(), std::nullopt);
    // Login has one button and home none, so a count of 1 also shows that the click opened login
    // and did not go on to home.
    EXPECT_EQ(store.root()->children().size(), 1); // no navigation ran in the preview store either
    // Lets the map catch up with the store. The cards are then asked for again and not reached
    // through `card`, which may belong to the map as it was before.
    QCoreApplication::processEvents();
    ASSERT_EQ(view->cards().size(), 2);
    EXPECT_TRUE(view->cards().at(1)->isOpen());
    EXPECT_FALSE(view->cards().at(0)->isOpen());
}

// Only show() calls reload() here; after that the view has to follow the store's list by itself.
TEST_F(WireframeViewTest, the_empty_state_and_rebuilding_on_a_saved_screen)
{
    project.write(u"docs/flow.mmd"_qs, "graph TD; A-->B");
    show();
    // The diagram alone does not count as a screen, so the project is still empty to this map.
    ASSERT_TRUE(view->emptyState());
    QStringList lines;
    for (const char *name : {"wireframeEmptyTitle", "wireframeEmptyDetail"})
        lines.append(view->emptyState()->findChild<QLabel *>(QLatin1String(name))->text());
    EXPECT_EQ(lines, (QStringList{u"No screens to wireframe"_qs,
                                  u"Ask the agent for a multi-screen app (e.g. \u201Cdesign a login and home screen\u201D). "
                                  "Each screen becomes its own .json, and buttons that navigate between screens draw "
                                  "flow arrows here."_qs}));
    EXPECT_FALSE(view->emptyState()->findChild<QLabel *>(u"wireframeEmptySymbol"_qs)->pixmap().isNull());

    store.newScreen(new SpecNode(u"text"_qs, {{u"text"_qs, u"Cart"_qs}}), u"cart"_qs, u"Cart"_qs);
    // Saving returns an error text or nothing, so nullopt means that design/cart.json was written.
    ASSERT_EQ(store.save(), std::nullopt);
    store.refreshAvailableSpecs(project.path());
    QCoreApplication::processEvents();
    ASSERT_EQ(view->cards().size(), 1);
    EXPECT_EQ(view->cards().at(0)->screenID(), u"design/cart.json"_qs);
    EXPECT_EQ(view->emptyState(), nullptr);

    // Hidden, the map is read again when it comes back on screen.
    view->hide();
    project.write(u"design/later.json"_qs, R"({"root": {"type": "text"}})");
    store.refreshAvailableSpecs(project.path());
    // The store already lists the new file, but a hidden view keeps its one card until it is shown
    // again.
    EXPECT_EQ(view->cards().size(), 1);
    view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->cards().size(), 2);
}

// Previews are built lazily, so the test needs a map much taller than the window. It checks the
// top, scrolls to the end and checks again.
TEST_F(WireframeViewTest, previews_are_built_for_the_cards_in_or_near_view)
{
    // Two digits, s00 to s29, keep the path order equal to the number order, so the last card is
    // the one furthest down.
    for (int index = 0; index < 30; ++index)
        project.write(u"design/s%1.json"_qs.arg(index, 2, 10, QLatin1Char('0')), screenNavigatingTo(R"("S")", {}));
    show();
    ASSERT_EQ(view->cards().size(), 30);
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    // Scrolling moves the grid to a negative position, so its negation is the visible corner in
    // grid coordinates. The area is then widened by one viewport on each side: with 640 by 700
    // seen at y 500, it reaches from y -200 to 1900.
    const auto nearView = [&] {
        const QSize seen = view->scrollArea()->viewport()->size();
        return QRect(-view->grid()->pos(), seen).adjusted(-seen.width(), -seen.height(), seen.width(), seen.height());
    };
    // Asks only that no card near the view lacks a preview; cards further off may have one or not.
    // It is polled, as previews arrive while events run.
    const auto nearOnesBuilt = [&] {
        for (int index = 0; index < view->cards().size(); ++index) {
            if (nearView().intersects(cardRect(index).toRect()) && !view->cards().at(index)->hasPreview())
                return false;
        }
        return true;
    };
    const auto built = [&] {
        int count = 0;
        for (const WireframeCard *card : view->cards())
            count += card->hasPreview() ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(waitUntil(nearOnesBuilt));
    // Without a scroll range every card could be in view, and the checks below would say nothing
    // about laziness.
    ASSERT_GT(bar->maximum(), 0);
    const int first = built();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 30);
    EXPECT_FALSE(view->cards().last()->hasPreview());

    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil(nearOnesBuilt));
    EXPECT_TRUE(view->cards().last()->hasPreview());
    EXPECT_TRUE(view->cards().last()->preview()->isVisible());
    EXPECT_TRUE(view->cards().first()->hasPreview()); // built ones stay
    EXPECT_GT(built(), first);
}

// The sums hold a margin of 28 on each side and a gap of 34 between columns. With cards 170 wide,
// two columns need 56 + 340 + 34 = 430, and 429 still gives one. A width too small for even one
// card gives one column, not zero.
TEST_F(WireframeViewTest, columns_fit_the_width)
{
    const int cell = WireframeCard::Width;
    EXPECT_EQ(WireframeGrid::columnCount(2 * 28 + cell, cell), 1);
    EXPECT_EQ(WireframeGrid::columnCount(2 * 28 + 2 * cell + 33, cell), 1);
    EXPECT_EQ(WireframeGrid::columnCount(2 * 28 + 2 * cell + 34, cell), 2);
    EXPECT_EQ(WireframeGrid::columnCount(10, cell), 1);
}

// Makes pictures to look at and checks little by itself, so it is skipped when no folder is set.
// The theme changes before show(), so that the map is rebuilt in the new colours before it is
// saved.
TEST_F(WireframeViewTest, screenshots_of_the_flow_map)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    linkedPair("design/home.json");
    project.write(u"design/profile.json"_qs, screenNavigatingTo(R"("Profile")", {u"design/login.json"_qs}));
    ASSERT_TRUE(store.openSpec(u"design/login.json"_qs));
    const AppTheme previous = themeStore.theme();
    for (const AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
        themeStore.setTheme(theme);
        show();
        saveScreenshot(*view, u"wireframe-"_qs + rawValue(theme));
    }
    themeStore.setTheme(previous);
}

} // namespace
