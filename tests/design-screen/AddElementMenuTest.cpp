/*
 * Checks the Add button and its menu against a real spec store. Picking an entry calls back with a
 * maker for the new node, which the fixture hands to the store's addNode; the tests then read the
 * resulting tree and selection. Where the node lands depends on the document and on what was
 * selected before the pick. The remaining tests cover the entries themselves, opening by a click
 * and restyling when the theme changes.
 */
#include "chrome/SymbolIcons.h"
#include "design-screen/AddElementMenu.h"
#include "design/SpecElement.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "support/TestTheme.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QAction>
#include <QJsonDocument>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The toolbar's "Add" over a store of the test's own: a pick adds through
// addNode, as the Design tab hands it in.
class AddElementMenuTest : public ::testing::Test
{
protected:
    AddElementMenuTest()
        : menu(theme, QStringLiteral("Add"), [this](const AddElementMenu::NodeMaker &make) { store.addNode(make); })
    {
    }

    // Takes the root node's JSON alone and wraps it into a document. A failed assertion leaves
    // this helper, not the calling test.
    void open(const char *rootJson)
    {
        ASSERT_TRUE(store.apply(QStringLiteral(R"({"root": %1})").arg(QString::fromUtf8(rootJson))));
    }

    // Triggers the entry directly by its label, so the menu need not be on screen.
    void pick(const char *label)
    {
        for (QAction *entry : menu.elementMenu()->actions()) {
            if (entry->text() == QString::fromUtf8(label)) {
                entry->trigger();
                return;
            }
        }
        FAIL() << "no entry " << label;
    }

    // Follows child indexes down from the root: {} is the root itself and {0} its first child. The
    // store must hold a root, and the indexes must exist.
    SpecNode &at(std::initializer_list<int> path)
    {
        SpecNode *node = store.root();
        for (int index : path)
            node = node->children().at(index);
        return *node;
    }

    // Lists the types of the direct children in order; deeper levels are left out.
    QStringList kinds(const SpecNode &node)
    {
        QStringList types;
        for (const SpecNode *child : node.children())
            types.append(child->type());
        return types;
    }

    // The order matters: the menu is built from the theme and its callback uses the store, so both
    // are declared before it and outlive it.
    vantle::test::TestTheme theme;
    UISpecStore store;
    AddElementMenu menu;
};

TEST_F(AddElementMenuTest, lists_the_palette_in_order_with_symbols)
{
    const QList<QAction *> entries = menu.elementMenu()->actions();
    const QList<SpecElement> &palette = SpecElement::all();
    // Both sizes are asserted before the loop, which indexes the two lists with the same i.
    ASSERT_EQ(entries.size(), 13);
    ASSERT_EQ(palette.size(), 13);
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]->text(), palette[i].label);
        EXPECT_FALSE(entries[i]->icon().isNull()) << palette[i].label.toStdString();
        EXPECT_TRUE(SymbolIcons::has(palette[i].icon)) << palette[i].icon.toStdString();
        // The entry carries the palette element's id as its data, tying it to the element
        // independently of the label.
        EXPECT_EQ(entries[i]->data().toUuid(), palette[i].id);
    }
    EXPECT_EQ(menu.text(), QStringLiteral("Add"));
    EXPECT_FALSE(menu.icon().isNull());
}

TEST_F(AddElementMenuTest, on_an_empty_document_the_pick_becomes_the_selected_root)
{
    pick("Text");

    ASSERT_TRUE(store.root());
    EXPECT_EQ(store.root()->type(), QStringLiteral("text"));
    EXPECT_EQ(store.selectedID(), store.root()->id());
    EXPECT_TRUE(store.dirty());
}

TEST_F(AddElementMenuTest, the_pick_goes_where_the_selection_suggests)
{
    struct Case
    {
        const char *name;
        const char *root;
        std::initializer_list<int> selected; // path from the root; empty: the root
        const char *label;
        // Path to the node expected to hold the new one, followed after the pick.
        std::initializer_list<int> parent;
        QStringList kindsAfter;
    };
    // Containers take the pick as their last child, others get it as the next sibling. With {0}
    // selected, a card gains the image inside itself, whereas a text is followed by the button,
    // giving text, button, toggle. A text that is the root has no parent to hold a sibling, so it
    // takes the child itself.
    const Case cases[] = {
        {"after a text inside a vstack", R"({"type": "vstack", "children": [{"type": "text"}, {"type": "toggle"}]})",
         {0}, "Button", {}, {"text", "button", "toggle"}},
        {"at the end of a selected card", R"({"type": "vstack", "children": [{"type": "card", "children": [
            {"type": "text"}]}, {"type": "text"}]})", {0}, "Image", {0}, {"text", "image"}},
        {"into a text root's children", R"({"type": "text"})", {}, "Divider", {}, {"divider"}},
        {"after a scrollview: no container", R"({"type": "vstack", "children": [{"type": "scrollview"}]})", {0},
         "Spacer", {}, {"scrollview", "spacer"}},
        {"after a section: no container", R"({"type": "vstack", "children": [{"type": "section"}]})", {0}, "Link", {},
         {"section", "link"}},
        {"into a VStack written with capitals", R"({"type": "vstack", "children": [{"type": "VStack"}]})", {0},
         "Toggle", {0}, {"toggle"}},
    };
    for (const Case &c : cases) {
        open(c.root);
        // Opening comes first because the id to select belongs to a node of the newly applied
        // document.
        store.setSelectedID(at(c.selected).id());
        pick(c.label);

        SpecNode &parent = at(c.parent);
        EXPECT_EQ(kinds(parent), c.kindsAfter) << c.name;
        const SpecNode *added = store.selectedNode();
        ASSERT_TRUE(added) << c.name;
        EXPECT_TRUE(parent.children().contains(added)) << c.name << ": the new node is selected";
    }
}

TEST_F(AddElementMenuTest, each_pick_makes_a_fresh_node)
{
    open(R"({"type": "vstack"})");
    pick("Floating Menu");
    pick("Floating Menu");

    const auto &added = store.root()->children();
    ASSERT_EQ(added.size(), 2);
    // The ids differ while the JSON below is equal, so two picks share content but not identity.
    EXPECT_NE(added[0]->id(), added[1]->id());
    EXPECT_EQ(added[0]->props().value(QStringLiteral("style")).toString(), QStringLiteral("floating"));
    EXPECT_EQ(added[0]->toJSON(), added[1]->toJSON());
}

TEST_F(AddElementMenuTest, a_click_opens_the_menu_and_the_button_follows_the_theme)
{
    menu.show();
    QTest::mouseClick(&menu, Qt::LeftButton);
    // The menu may appear some time after the click, so the test keeps processing events until it
    // is visible, for up to 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.elementMenu()->isVisible(); }, 30000));
    menu.elementMenu()->hide();

    for (AppTheme next : {AppTheme::light, AppTheme::ocean}) {
        theme.setTheme(next);
        // The accent is looked up for the theme just set and compared in the #rrggbb form that
        // name() gives, so the style sheet has to be rebuilt on both changes.
        const QColor accent = Color::fromHex(Palette::forTheme(next).accent);
        EXPECT_TRUE(menu.styleSheet().contains(accent.name())) << menu.styleSheet().toStdString();
    }
}

} // namespace
