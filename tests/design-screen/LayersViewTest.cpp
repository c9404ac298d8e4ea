/*
 * Checks the layers sheet, a dialog that lists the spec tree as rows and lets the user pick a
 * node. The fixture applies a fixed six-node screen to a store, and open() builds and shows the
 * sheet over it. Clicks on rows or on the done button are then judged by the store's selection,
 * editing and dirty state and by whether the sheet closed. Changes made to the store or theme
 * while the sheet is up are waited for with qWaitFor, since rows may catch up only after events
 * have run. Kind symbols and the far-offset rule are also tested on their own.
 */
#include "chrome/WindowControls.h"
#include "design-screen/LayerRow.h"
#include "design-screen/LayersView.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "support/TestTheme.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The caller owns the returned node. Text that does not parse yields an empty object, not an
// error.
SpecNode *nodeFrom(const char *json)
{
    return SpecNode::fromJSON(QJsonDocument::fromJson(json).object());
}

// In pre-order the rows are 0 vstack, 1 text, 2 Card, 3 button, 4 image and 5 streak; tests below
// rely on these indexes. The button at x 150.5 and the streak at y -401 each lie just beyond a
// far-offset bound.
const char *const Screen = R"({"title": "Home", "root": {"type": "vstack", "children": [
    {"type": "text", "text": "Hello"},
    {"type": "Card", "children": [
        {"type": "button", "label": "Go", "x": 150.5},
        {"type": "image", "systemName": "star"}]},
    {"type": "streak", "y": -401}]}})";

class LayersViewTest : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs on a store without
    // a root.
    void SetUp() override { ASSERT_TRUE(store.apply(QString::fromLatin1(Screen))); }

    // Called by each test once the store is in the state it needs, so the sheet can also be opened
    // on an empty or altered document.
    LayersView &open()
    {
        view = std::make_unique<LayersView>(theme, store);
        view->show();
        return *view;
    }

    SpecNode &child(int index) { return *store.root()->children().at(index); }

    vantle::test::TestTheme theme;
    UISpecStore store;
    // Declared last so that the sheet is destroyed before the store and theme it was given.
    std::unique_ptr<LayersView> view;
};

TEST_F(LayersViewTest, rows_list_the_tree_in_pre_order_indented_inside_their_fill)
{
    const auto rows = open().rows();

    struct Expected
    {
        int depth;
        const char *title;
        const char *symbol;
        bool far;
    };
    // A title joins the kind with the node's text, label or symbol name; nodes without one show
    // their type as it was written, as "Card" does.
    const Expected expected[] = {
        {0, "vstack", "rectangle.split.1x2", false},
        {1, "Text \u00B7 Hello", "textformat", false},
        {1, "Card", "rectangle.portrait", false},
        {2, "Button \u00B7 Go", "capsule", true},
        {2, "Image \u00B7 star", "photo", false},
        {1, "streak", "square", true},
    };
    // Must be fatal, because the loop indexes both lists by the same counter.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (int i = 0; i < rows.size(); ++i) {
        const Expected &e = expected[i];
        EXPECT_EQ(rows[i]->depth(), e.depth) << i;
        EXPECT_EQ(rows[i]->title(), QString::fromUtf8(e.title)) << i;
        EXPECT_EQ(rows[i]->symbol(), QString::fromLatin1(e.symbol)) << i;
        EXPECT_EQ(rows[i]->farMark(), e.far) << i;
        // The indent is 8 plus 16 per level, so depth 2 starts at 40. It applies to the content
        // alone: each row keeps the same left edge and width.
        EXPECT_EQ(rows[i]->contentLeft(), 8 + 16 * e.depth) << i;
        EXPECT_EQ(rows[i]->x(), 0) << "every row's fill starts at the list's leading edge";
        EXPECT_EQ(rows[i]->width(), rows[0]->width());
        EXPECT_FALSE(rows[i]->selected());
    }
}

// Short forms and other spellings share a symbol, so "v" and "VStack" match. Types without a
// symbol of their own, and the empty string, fall back to the square.
TEST_F(LayersViewTest, kind_symbols_ignore_case_and_default_to_a_square)
{
    const std::pair<const char *, const char *> cases[] = {
        {"VStack", "rectangle.split.1x2"}, {"v", "rectangle.split.1x2"},
        {"H", "rectangle.split.2x1"},      {"zstack", "square.stack"},
        {"ScrollView", "arrow.up.and.down.square"}, {"list", "list.bullet"},
        {"label", "textformat"},           {"icon", "photo"},
        {"input", "character.cursor.ibeam"}, {"switch", "switch.2"},
        {"segmented", "capsule.lefthalf.filled"}, {"badge", "seal"},
        {"chart", "chart.bar"},            {"tabs", "squares.below.rectangle"},
        {"divider", "minus"},              {"spacer", "arrow.up.and.down"},
        {"box", "rectangle.portrait"},     {"streak", "square"},
        {"menu", "square"},                {"section", "square"},
        {"no-such-kind", "square"},        {"", "square"},
    };
    for (const auto &[type, symbol] : cases)
        EXPECT_EQ(LayersView::kindSymbol(QString::fromLatin1(type)), QString::fromLatin1(symbol)) << type;
}

// The bounds themselves are still near: 150 across and 400 down, in either direction. 150.5 and
// 400.01 are far. Values that are not JSON numbers, such as "500", true or [900], are ignored
// however large they look.
TEST(SpecNodeFarOffset, only_numbers_beyond_the_bounds_count)
{
    const std::pair<const char *, bool> cases[] = {
        {R"({"x": 150, "y": 0})", false},   {R"({"x": -150})", false},  {R"({"x": 150.5})", true},
        {R"({"y": -401})", true},           {R"({"y": 400})", false},   {R"({"x": 151})", true},
        {R"({"x": "500"})", false},         {R"({})", false},           {R"({"x": true, "y": [900]})", false},
        {R"({"x": 0, "y": 400.01})", true},
    };
    for (const auto &[json, far] : cases) {
        std::unique_ptr<SpecNode> node(nodeFrom(json));
        EXPECT_EQ(node->isFarOffset(), far) << json;
    }
}

TEST_F(LayersViewTest, picking_a_row_selects_it_turns_editing_on_and_closes_without_touching_the_document)
{
    const QJsonObject before = store.root()->toJSON();
    LayersView &sheet = open();
    ASSERT_FALSE(store.editing());

    // Row 3 is the button, the first child of the card at root index 1.
    QTest::mouseClick(sheet.rows().at(3), Qt::LeftButton);

    EXPECT_EQ(store.selectedID(), child(1).children().at(0)->id());
    EXPECT_TRUE(store.editing());
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // Selecting and turning editing on are not edits of the document, so there is nothing to save
    // or undo.
    EXPECT_FALSE(store.dirty());
    EXPECT_FALSE(store.canUndo());
    EXPECT_EQ(store.root()->toJSON(), before);
}

TEST_F(LayersViewTest, the_selected_row_alone_is_filled_and_follows_the_selection)
{
    store.setSelectedID(child(1).children().at(1)->id());
    LayersView &sheet = open();
    // Asks the sheet for its rows on each call, so a wait that uses it also sees rows that have
    // been replaced.
    auto selectedRows = [&] {
        QList<int> at;
        const auto rows = sheet.rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i]->selected())
                at.append(i);
        }
        return at;
    };
    // Row 4 is the image, the second child of the card.
    EXPECT_EQ(selectedRows(), QList<int>{4});

    store.setSelectedID(store.root()->id());
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectedRows() == QList<int>{0}; }, 30000));

    // Picking the row already selected selects it again and closes.
    QTest::mouseClick(sheet.rows().at(0), Qt::LeftButton);
    EXPECT_EQ(store.selectedID(), store.root()->id());
    EXPECT_FALSE(sheet.isVisible());
}

// The newline and the Unicode line separator each turn into a space, while the tags stay as
// literal text. The full title is kept, and the text shown is cut with an ellipsis to fit the row.
TEST_F(LayersViewTest, titles_from_the_spec_are_one_plain_line_elided_to_the_row)
{
    child(0).setProps(QJsonObject{{QStringLiteral("text"),
                                   QStringLiteral("<b>first</b>\nsecond\u2028third and a long tail of words that "
                                                  "goes on and on well past the width of any sheet")}});
    LayersView &sheet = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.rows().isEmpty() && sheet.rows().at(1)->title().contains(QStringLiteral("<b>")); }, 30000));

    LayerRow *row = sheet.rows().at(1);
    EXPECT_FALSE(row->title().contains(QLatin1Char('\n')));
    EXPECT_FALSE(row->title().contains(QChar::LineSeparator));
    EXPECT_TRUE(row->title().startsWith(QStringLiteral("Text \u00B7 <b>first</b> second third")));
    EXPECT_TRUE(row->shownTitle().endsWith(QChar(0x2026))) << row->shownTitle().toStdString();
    // The first row's title is a single short word, so it serves as the measure for a height of
    // one line.
    EXPECT_LE(row->sizeHint().height(), sheet.rows().at(0)->sizeHint().height());
}

TEST_F(LayersViewTest, without_a_screen_only_the_empty_text_shows)
{
    store.clear();
    LayersView &sheet = open();

    EXPECT_TRUE(sheet.rows().isEmpty());
    ASSERT_TRUE(sheet.emptyLabel());
    EXPECT_EQ(sheet.emptyLabel()->text(), QStringLiteral("No screen loaded"));

    // A screen opened while the sheet is up fills it.
    ASSERT_TRUE(store.apply(QString::fromLatin1(Screen)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.rows().size() == 6; }, 30000));
    // The label exists only while there is nothing to list, so it must be gone once the six rows
    // appear.
    EXPECT_FALSE(sheet.emptyLabel());
}

TEST_F(LayersViewTest, the_sheet_is_a_window_modal_dialog_of_at_least_380_by_420_closed_by_done)
{
    LayersView &sheet = open();
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_GE(sheet.width(), 380);
    EXPECT_GE(sheet.height(), 420);
    ASSERT_TRUE(sheet.windowControls());
    EXPECT_EQ(sheet.windowControls()->buttons(), QList<WindowControls::Button>{WindowControls::Button::close});

    QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    // Closing with the done button, unlike picking a row, neither selects a node nor turns editing
    // on.
    EXPECT_EQ(store.selectedID(), std::nullopt);
    EXPECT_FALSE(store.editing());
}

} // namespace

TEST_F(LayersViewTest, rows_take_the_new_theme_colours_after_a_switch)
{
    theme.setTheme(AppTheme::matrix);
    LayersView &sheet = open();
    // Reads the palette on each call, so after the switch it gives the new theme's ink.
    const auto plainInk = [&] { return Color::fromHex(theme.palette().plain); };
    ASSERT_FALSE(sheet.rows().isEmpty());
    EXPECT_EQ(sheet.rows().first()->look().text, plainInk());

    theme.setTheme(AppTheme::light);
    // If both themes had the same ink, the wait below would succeed without any row being
    // recoloured.
    ASSERT_NE(Color::fromHex(theme.palette().plain), Color::fromHex(Palette::forTheme(AppTheme::matrix).plain));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QList<LayerRow *> rows = sheet.rows();
        // std::all_of is true for an empty range, so the emptiness check keeps a moment without
        // rows from counting as success.
        return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [&](LayerRow *row) {
            return row->look().text == plainInk();
        });
    }));
}
