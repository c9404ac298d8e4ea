/*
 * Drives the edit mode of a rendered screen: selecting, moving and resizing elements, and drawing
 * them at their x and y offsets. A SpecNode tree is read from JSON and a tree of SpecRenderers is
 * built over it; pointer drags then write to the props of the nodes, and the renderers follow. The
 * tests compare an element's slot, where layout put it, with the place its body is drawn. Editing
 * and selection live in the UISpecStore, so they are set there, and geometry is read after pending
 * events have run.
 */
#include "core/TabularDigits.h"
#include "design-screen/SpecEditGeometry.h"
#include "design-screen/SpecElementBody.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/SpecResizeHandle.h"
#include "design-screen/SpecRoundedBox.h"
#include "design-screen/SpecSelectionOutline.h"
#include "design-screen/SpecTextFonts.h"
#include "design/EditBurstTimer.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/UnevenDigitsFont.h"
#include "support/Wait.h"
#include "support/WindowPointer.h"

#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using vantle::test::TempProject;
using vantle::test::waitUntil;
using Pointer = vantle::test::WindowPointer;

class SpecEditHandlesTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    // The screen in edit mode, or not; laid out and shown.
    void render(const char *json, bool editing = true)
    {
        // Set before the renderers are built, so that they start out in the mode the test asks
        // for.
        store.setEditing(editing);
        root.reset(SpecNode::fromJSON(QJsonDocument::fromJson(json).object()));
        view = std::make_unique<SpecRenderer>(*root, state, store, images);
        view->resize(360, 400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Layout work still in the event queue has to run before a test reads any geometry.
        QCoreApplication::processEvents();
    }

    // Counts the renderers below the screen at any depth, whereas nodeAt counts the root's direct
    // children. With one card holding one text, element(1) is the text and nodeAt(1) does not
    // exist. An index out of range gives null here.
    SpecRenderer *element(int index) const { return view->findChildren<SpecRenderer *>().value(index); }
    SpecNode &nodeAt(int index) const { return *root->children().at(index); }

    // Where the element's view is drawn, in the screen's coordinates.
    QRect drawn(SpecRenderer *renderer) const
    {
        // The body is mapped on its own because it can be shifted from its renderer, or even have
        // another parent while it floats.
        SpecElementBody *body = renderer->body();
        return QRect(body->mapTo(view.get(), QPoint()), body->size());
    }
    // The renderer itself keeps its place in the layout, so the distance from slot to drawn is the
    // offset in force.
    QRect slot(SpecRenderer *renderer) const { return QRect(renderer->mapTo(view.get(), QPoint()), renderer->size()); }
    // QRectF keeps the half points that QRect::center would cut off.
    QPointF centre(SpecRenderer *renderer) const { return QRectF(drawn(renderer)).center(); }

    void select(SpecRenderer *renderer)
    {
        store.setSelectedID(renderer->node().id());
        QCoreApplication::processEvents();
    }

    TempProject project;
    SpecState state;
    UISpecStore store;
    ImageFileCache images;
    // Declared before the view, so that it is destroyed after it: the renderers are built on these
    // nodes.
    std::unique_ptr<SpecNode> root;
    std::unique_ptr<SpecRenderer> view;
};

TEST(SpecEditGeometryTest, MovesRoundAndResizesTruncate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Move { double offset; double delta; std::optional<qint64> written; };
    // The sum is rounded, with halves going away from zero: 10 + 12.5 = 22.5 gives 23, and -22.5
    // gives -23. A sum that is not finite or lies outside qint64 gives nothing. The last row is
    // exactly -2^63, the lowest value still allowed.
    const Move moves[] = {
        {10, 12.5, 23}, {0, -3.4, -3}, {0, 22.5, 23}, {0, -22.5, -23}, {-7, 0.49, -7},
        {nan, 1, std::nullopt}, {0, inf, std::nullopt}, {9.3e18, 5, std::nullopt}, {-9.3e18, -5, std::nullopt},
        {-9223372036854775808.0, 0, std::numeric_limits<qint64>::min()},
    };
    for (const Move &move : moves)
        EXPECT_EQ(SpecEditGeometry::movedOffset(move.offset, move.delta), move.written) << move.offset << " " << move.delta;

    struct Resize { double start; double delta; std::optional<qint64> written; };
    // Here the fraction is cut, so 20 + 24.9 = 44.9 gives 44, and 24 is the least a side can be:
    // 100 - 500 gives 24. The upper end is not clamped; 1e19 gives nothing.
    const Resize resizes[] = {
        {100, 20, 120}, {20, 24.9, 44}, {100, -500, 24}, {30, -6.5, 24}, {0, 0, 24},
        {nan, 3, std::nullopt}, {100, inf, std::nullopt}, {1e19, 0, std::nullopt},
    };
    for (const Resize &resize : resizes)
        EXPECT_EQ(SpecEditGeometry::resizedSide(resize.start, resize.delta), resize.written) << resize.start << " " << resize.delta;

    EXPECT_EQ(SpecEditGeometry::sizeLabel(120.9, 44), QStringLiteral("120 \u00d7 44"));
    // An offset counts only when it is stored as a number; the text "12" reads as 0.
    for (const auto &[value, read] : std::initializer_list<std::pair<QJsonValue, double>>{
             {QJsonValue(5), 5}, {QJsonValue(-2.5), -2.5}, {QJsonValue(QStringLiteral("12")), 0},
             {QJsonValue(true), 0}, {QJsonValue(), 0}, {QJsonValue(QJsonValue::Undefined), 0}})
        EXPECT_EQ(SpecEditGeometry::offset(value), read);
}

TEST_F(SpecEditHandlesTest, DragMovesBySelectedElementAndWritesIntegers)
{
    render(R"({"type": "vstack", "children": [
        {"type": "text", "text": "Title", "x": 10, "y": 0, "width": 120, "height": 30},
        {"type": "text", "text": "Below", "width": 120, "height": 30}]})");
    SpecRenderer *title = element(0);
    SpecRenderer *below = element(1);
    const QRect titleSlot = slot(title);
    const QRect belowSlot = slot(below);
    EXPECT_EQ(drawn(title), titleSlot.translated(10, 0));

    Pointer pointer(*view);
    // A drag with no steps is a plain click, which selects the element. The drag below relies on
    // that selection.
    pointer.drag(centre(title), {});
    ASSERT_TRUE(title->isSelected());
    ASSERT_TRUE(title->selectionOutline());
    EXPECT_TRUE(title->selectionOutline()->isVisible());
    // The dashed stroke runs 2 points outside the element.
    EXPECT_EQ(title->selectionOutline()->geometry(), drawn(title).adjusted(-3, -3, 3, 3));

    const QPointF from = centre(title);
    pointer.press(from);
    pointer.moveTo(from + QPointF(6, -2));
    // The element follows the pointer before the button is released: the stored x of 10 plus 6 is
    // 16, and y is 0 - 2.
    EXPECT_EQ(drawn(title).topLeft(), titleSlot.topLeft() + QPoint(16, -2));
    EXPECT_EQ(title->selectionOutline()->geometry(), drawn(title).adjusted(-3, -3, 3, 3));
    pointer.moveTo(from + QPointF(12.5, -3.4));
    pointer.release(from + QPointF(12.5, -3.4));

    const QJsonObject props = nodeAt(0).props();
    // The drag started from x 10 and y 0, so 22.5 is rounded to 23 and -3.4 to -3.
    EXPECT_EQ(props.value(QLatin1String("x")), QJsonValue(23));
    EXPECT_EQ(props.value(QLatin1String("y")), QJsonValue(-3));
    EXPECT_TRUE(QJsonDocument(props).toJson(QJsonDocument::Compact).contains(R"("x":23)"));
    EXPECT_TRUE(waitUntil([&] { return drawn(title).topLeft() == titleSlot.topLeft() + QPoint(23, -3); }));
    // The slot stays where layout put it, and so do the siblings.
    EXPECT_EQ(slot(title), titleSlot);
    EXPECT_EQ(slot(below), belowSlot);
    EXPECT_EQ(drawn(below), belowSlot);
}

TEST_F(SpecEditHandlesTest, ShortPressesAndUnreadableMovesWriteNothing)
{
    render(R"({"type": "vstack", "children": [
        {"type": "badge", "label": "Near", "width": 120, "height": 30},
        {"type": "badge", "label": "Far", "x": 9.3e18, "width": 120, "height": 30}]})");
    SpecRenderer *nearby = element(0);
    select(nearby);
    // Counting signals also catches a write that would leave the props looking the same.
    QSignalSpy nearChanges(&nodeAt(0), &SpecNode::propsChanged);
    Pointer pointer(*view);
    // The farthest step is about 3.6 points from the press, too short to count as a move. The drag
    // by (6, -2) in the test before is long enough.
    pointer.drag(centre(nearby), {QPointF(2, 1), QPointF(3, 2)});
    EXPECT_EQ(nearChanges.count(), 0);
    EXPECT_FALSE(nodeAt(0).props().contains(QLatin1String("x")));
    EXPECT_TRUE(nearby->isSelected());
    EXPECT_EQ(drawn(nearby), slot(nearby));

    // Drawn far off screen; one more point right leaves 64 bits.
    SpecRenderer *far = element(1);
    // The stored 9.3e18 does not fit a widget's int coordinates, so the drawn shift stops at
    // 16777216 while the props keep their value.
    EXPECT_EQ(drawn(far).left() - slot(far).left(), 1 << 24);
    select(far);
    QSignalSpy farChanges(&nodeAt(1), &SpecNode::propsChanged);
    // No pointer can reach an element this far out, so the two steps of a drag are called
    // directly. The new x has no qint64 value, and although y would be a valid 0, nothing is
    // written for either.
    far->setTranslation(QPointF(6, 0));
    far->finishMove(QPointF(6, 0));
    EXPECT_EQ(farChanges.count(), 0);
    EXPECT_EQ(nodeAt(1).props().value(QLatin1String("x")), QJsonValue(9.3e18));
}

TEST_F(SpecEditHandlesTest, ResizeHandleWritesWholeSizesOfAtLeast24)
{
    render(R"({"type": "vstack", "children": [{"type": "badge", "label": "Grow", "width": 100, "height": 20}]})");
    SpecRenderer *badge = element(0);
    select(badge);
    SpecResizeHandle *handle = badge->resizeHandle();
    ASSERT_TRUE(handle);
    ASSERT_TRUE(handle->isVisible());
    const QRect box = drawn(badge);
    // QRect::bottomRight is the last point inside the box, so the handle straddles the corner,
    // half of it outside the element.
    EXPECT_EQ(QRect(handle->mapTo(view.get(), QPoint()), handle->size()).center(), box.bottomRight());
    // The label may not exist before the first resize, hence the null check.
    EXPECT_FALSE(badge->sizeLabel() && badge->sizeLabel()->isVisible());

    Pointer pointer(*view);
    // Taken once, before the drag. The handle moves along with the corner, but the steps are
    // measured from where it was pressed.
    const QPointF grip = QRectF(handle->mapTo(view.get(), QPoint()), handle->size()).center();
    pointer.press(grip);
    pointer.moveTo(grip + QPointF(20, 24));
    // Sizes are written while the button is still down: 100 + 20 = 120 and 20 + 24 = 44.
    EXPECT_EQ(nodeAt(0).props().value(QLatin1String("width")), QJsonValue(120));
    EXPECT_EQ(nodeAt(0).props().value(QLatin1String("height")), QJsonValue(44));
    EXPECT_TRUE(waitUntil([&] { return badge->size() == QSize(120, 44); }));
    ASSERT_TRUE(badge->sizeLabel());
    EXPECT_TRUE(badge->sizeLabel()->isVisible());
    EXPECT_EQ(badge->sizeLabel()->text(), QStringLiteral("120 \u00d7 44"));
    // Centred just below the bottom edge, near the right corner.
    const QRect grown = drawn(badge);
    const QPointF labelCentre = QRectF(badge->sizeLabel()->geometry()).center();
    // Left plus width is used because QRect::right() is one less than the true edge. The label's
    // geometry is in whole points, so its centre may be up to 1 off the aim.
    const QPointF aim(grown.left() + grown.width() - 30, grown.top() + grown.height() + 18);
    EXPECT_LE(std::abs(labelCentre.x() - aim.x()), 1);
    EXPECT_LE(std::abs(labelCentre.y() - aim.y()), 1);

    // Still the same drag, so this is measured from the starting 100 by 20, not from 120 by 44.
    // Both sides come out negative and stop at 24, which for the height is more than it had.
    pointer.moveTo(grip + QPointF(-500, -500));
    EXPECT_EQ(nodeAt(0).props().value(QLatin1String("width")), QJsonValue(24));
    EXPECT_EQ(nodeAt(0).props().value(QLatin1String("height")), QJsonValue(24));
    EXPECT_TRUE(waitUntil([&] { return badge->size() == QSize(24, 24); }));
    EXPECT_EQ(badge->sizeLabel()->text(), QStringLiteral("24 \u00d7 24"));
    pointer.release(grip + QPointF(-500, -500));
    EXPECT_FALSE(badge->sizeLabel()->isVisible());
    // The handle takes its drag alone: the element did not move.
    EXPECT_FALSE(nodeAt(0).props().contains(QLatin1String("x")));
}

TEST_F(SpecEditHandlesTest, TheSizeLabelsDigitsAreEvenInAFontWhoseAreNot)
{
    // Without the uneven font, even digits in the label would prove nothing.
    ASSERT_FALSE(vantle::test::unevenDigitsFamily().isEmpty());
    // Made before the screen is rendered, so that its widgets are created with the uneven font as
    // the application's font.
    const vantle::test::UnevenDigitsAppFont uneven;
    render(R"({"type": "vstack", "children": [{"type": "badge", "label": "New"}]})");
    SpecRenderer *badge = element(0);
    ASSERT_TRUE(badge);
    select(badge);
    // Resizing directly is enough to bring up the label; endResize below closes the resize as a
    // release would.
    badge->resizeBy(QPointF(10, 10));
    ASSERT_TRUE(badge->sizeLabel());
    EXPECT_TRUE(TabularDigits::areEven(badge->sizeLabel()->font()));
    EXPECT_EQ(badge->sizeLabel()->font().pointSizeF(), SpecTextFonts::pointSize(SpecTextStyle::caption2));
    badge->endResize();
}

TEST_F(SpecEditHandlesTest, EachDragUndoesInOneStep)
{
    store.setEditing(true);
    // The tree has to belong to the store for undo to reach it, so this test does not use
    // render(), whose tree is the fixture's own.
    ASSERT_TRUE(store.apply(QStringLiteral(R"({"type": "vstack", "children": [
        {"type": "badge", "label": "Edit me", "width": 100, "height": 20}]})")));
    view = std::make_unique<SpecRenderer>(*store.root(), state, store, images);
    view->resize(360, 400);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    SpecRenderer *badge = view->findChildren<SpecRenderer *>().value(0);
    ASSERT_TRUE(badge);
    select(badge);
    const QJsonObject before = store.root()->toJSON();
    Pointer pointer(*view);
    const QPointF grip = QRectF(badge->resizeHandle()->mapTo(view.get(), QPoint()), badge->resizeHandle()->size()).center();
    // The steps are offsets from the start, not from each other, so the width ends at 100 + 20.
    pointer.drag(grip, {QPointF(5, 0), QPointF(10, 3), QPointF(20, 24)});
    EXPECT_EQ(store.root()->children().at(0)->props().value(QLatin1String("width")), QJsonValue(120));
    // Three steps changed the size, yet they share one entry on the undo stack.
    EXPECT_EQ(store.undoStack().size(), 1);
    EXPECT_TRUE(store.dirty());
    // Edits that follow closely are gathered into one undo step until this timer runs out. Ending
    // it by hand keeps the next drag from joining the resize, without a wait.
    store.editBurstTimer().expireNow();
    // Kept as JSON, which stays as it is while the nodes go on changing.
    const QJsonObject resized = store.root()->toJSON();
    pointer.drag(centre(badge), {QPointF(30, 0), QPointF(40, 7)});
    EXPECT_EQ(store.root()->children().at(0)->props().value(QLatin1String("x")), QJsonValue(40));
    EXPECT_EQ(store.undoStack().size(), 2);

    store.undo();
    EXPECT_EQ(store.root()->toJSON(), resized);
    store.undo();
    EXPECT_EQ(store.root()->toJSON(), before);
}

TEST_F(SpecEditHandlesTest, ScrollAndSpacerMoveWithoutAHandle)
{
    // The kinds are written in different cases and with an alias, since a type that was not
    // recognised could get a handle like other elements. The minLength gives the spacer a body
    // large enough to press.
    for (const char *kind : {"scroll", "ScrollView", "SPACER"}) {
        const std::string json = std::string(R"({"type": "vstack", "children": [{"type": ")") + kind
            + R"(", "minLength": 40, "width": 100, "height": 60}, {"type": "text", "text": "end"}]})";
        render(json.c_str());
        SpecRenderer *target = element(0);
        select(target);
        EXPECT_TRUE(target->selectionOutline() && target->selectionOutline()->isVisible()) << kind;
        EXPECT_FALSE(target->resizeHandle() && target->resizeHandle()->isVisible()) << kind;
        Pointer pointer(*view);
        pointer.drag(centre(target), {QPointF(8, 5)});
        EXPECT_EQ(nodeAt(0).props().value(QLatin1String("x")), QJsonValue(8)) << kind;
        EXPECT_EQ(nodeAt(0).props().value(QLatin1String("y")), QJsonValue(5)) << kind;
    }
    // The counterpart: a text does get a handle, so its absence above comes from the kind of
    // element.
    render(R"({"type": "vstack", "children": [{"type": "text", "text": "t"}]})");
    select(element(0));
    EXPECT_TRUE(element(0)->resizeHandle() && element(0)->resizeHandle()->isVisible());
}

TEST_F(SpecEditHandlesTest, ClickSelectsTheInnermostAndDragMovesTheSelectedOuter)
{
    render(R"({"type": "vstack", "children": [
        {"type": "card", "width": 200, "height": 120, "children": [{"type": "text", "text": "Inner"}]}]})");
    SpecRenderer *card = element(0);
    SpecRenderer *inner = element(1);
    // Makes sure the second renderer found is the card's child, as the rest of the test assumes.
    ASSERT_EQ(&inner->node(), card->node().children().at(0));
    Pointer pointer(*view);
    pointer.drag(centre(inner), {});
    EXPECT_TRUE(inner->isSelected());

    select(card);
    // The press lands on the inner text, but the selected card around it takes the drag, so y is
    // written to the card alone.
    pointer.drag(centre(inner), {QPointF(0, 10)});
    EXPECT_EQ(card->node().props().value(QLatin1String("y")), QJsonValue(10));
    EXPECT_FALSE(inner->node().props().contains(QLatin1String("y")));
    EXPECT_TRUE(card->isSelected());
}

TEST_F(SpecEditHandlesTest, OffsetsDrawOverTheScreenOutsideEditMode)
{
    render(R"({"type": "vstack", "spacing": 0, "children": [
        {"type": "card", "height": 80, "children": [
            {"type": "menu", "style": "floating", "y": -60, "x": 5, "items": [{"label": "A"}]}]},
        {"type": "text", "text": "digits as text", "x": "12"}]})", false);
    SpecRenderer *menu = element(1);
    ASSERT_EQ(menu->node().type(), QStringLiteral("menu"));
    EXPECT_TRUE(waitUntil([&] { return menu->isFloating(); }));
    // Drawn in the screen's overlay layer: beyond the card that holds it.
    EXPECT_EQ(menu->body()->parentWidget(), view.get());
    EXPECT_EQ(drawn(menu), slot(menu).translated(5, -60));
    EXPECT_LT(drawn(menu).top(), slot(element(0)).top());
    EXPECT_TRUE(menu->body()->isVisible());
    // Its x is the text "12", which reads as an offset of 0, so it stays in the layout.
    SpecRenderer *text = element(2);
    EXPECT_FALSE(text->isFloating());
    EXPECT_EQ(drawn(text), slot(text));
    EXPECT_FALSE(menu->selectionOutline() && menu->selectionOutline()->isVisible());
}

TEST_F(SpecEditHandlesTest, OffsetsInsideAScrollViewAreClippedByIt)
{
    struct Row
    {
        const char *name;
        int y;
        bool shown;
    };
    const Row rows[] = {{"within the scroll view", 10, true}, {"below it, over the card", 200, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray json = R"({"type": "vstack", "spacing": 0, "children": [
            {"type": "scroll", "children": [{"type": "text", "text": "moved", "y": )"
                                + QByteArray::number(row.y) + R"(}]},
            {"type": "card", "height": 300}]})";
        render(json.constData(), false);
        SpecRenderer *text = nullptr;
        for (SpecRenderer *renderer : view->findChildren<SpecRenderer *>())
            text = renderer->node().type() == u"text"_qs ? renderer : text;
        ASSERT_TRUE(text);
        ASSERT_TRUE(waitUntil([&] { return text->isFloating() && text->body()->isVisible(); }));
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("specVerticalScroll"));
        ASSERT_TRUE(scroll);
        // Drawn in the scroll view's own layer, so it scrolls along and is cut at its edges.
        EXPECT_EQ(text->body()->parentWidget(), scroll->widget());
        EXPECT_EQ(drawn(text), slot(text).translated(0, row.y));
        const QRect viewport(scroll->viewport()->mapTo(view.get(), QPoint()), scroll->viewport()->size());
        // Guards the second row: a shift of 200 must be more than the viewport's height, or the
        // text might still show.
        ASSERT_LT(viewport.height(), 200);
        // visibleRegion is in the body's own coordinates, so the expected part is moved from the
        // screen's coordinates to those.
        const QRegion expected = QRegion(viewport.intersected(drawn(text))).translated(-drawn(text).topLeft());
        EXPECT_EQ(text->body()->visibleRegion(), expected);
        EXPECT_EQ(!text->body()->visibleRegion().isEmpty(), row.shown);
    }
}

TEST_F(SpecEditHandlesTest, ARebuiltContainerTakesItsFloatingElementsAlong)
{
    render(R"({"type": "vstack", "children": [{"type": "card", "children": [{"type": "text", "text": "up", "y": -20}]}]})");
    // Counts the visible bodies that hang directly from the screen, leaving out the screen's own
    // body, which does so without floating.
    const auto floating = [&] {
        int shown = 0;
        for (SpecElementBody *body : view->findChildren<SpecElementBody *>())
            shown += body->isVisible() && body->parentWidget() == view.get() && body != view->body() ? 1 : 0;
        return shown;
    };
    EXPECT_TRUE(waitUntil([&] { return floating() == 1; }));
    select(element(1));
    // The card's view is replaced while the old one waits to be deleted.
    QJsonObject props = nodeAt(0).props();
    props.insert(QStringLiteral("corner"), 4);
    // Changing the corner rebuilds the card, and with it the floating text inside. Switching edit
    // mode off and on right after makes the old and new views meet while both may still exist.
    nodeAt(0).setProps(props);
    store.setEditing(false);
    store.setEditing(true);
    EXPECT_TRUE(waitUntil([&] { return floating() == 1; }));
    int outlines = 0;
    for (SpecSelectionOutline *outline : view->findChildren<SpecSelectionOutline *>())
        outlines += outline->isVisible() ? 1 : 0;
    EXPECT_EQ(outlines, 1);
    // Once the old views are gone, nothing of theirs is left over the screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->findChildren<SpecSelectionOutline *>().size(), 1);
    EXPECT_EQ(floating(), 1);
}

TEST_F(SpecEditHandlesTest, CardClipsItsChildrenToItsCorners)
{
    render(R"({"type": "card", "corner": 12, "children": [{"type": "text", "text": "x"}]})", false);
    auto *card = view->findChild<SpecRoundedBox *>(QStringLiteral("specCard"));
    ASSERT_TRUE(card);
    // The rounding shows in the mask: the corner points fall outside it, while the middle of the
    // top edge, well clear of the 12 point corners, is inside.
    const QRegion mask = card->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(card->width() - 1, card->height() - 1)));
    EXPECT_TRUE(mask.contains(card->rect().center()));
    EXPECT_TRUE(mask.contains(QPoint(card->width() / 2, 0)));
}

} // namespace
