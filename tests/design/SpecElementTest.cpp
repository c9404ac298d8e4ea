/*
 * Checks the palette of elements that can be added to a screen: the order and look of its entries
 * and the node each one makes. The tests reach entries by index through made(), so they depend on
 * the palette order that the first test fixes. Written members are read back from the formatted
 * JSON, because a QJsonObject wouldn't show the order the writer chose.
 */
#include "design/SpecElement.h"
#include "design/SpecNode.h"
#include "design/UISpecFormat.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {
namespace {

// make() hands out a bare pointer, which is owned here so that each test frees its node. The index
// must lie within the palette.
std::unique_ptr<SpecNode> made(int index)
{
    return std::unique_ptr<SpecNode>(SpecElement::all().at(index).make());
}

// The written members of a node, in the order the writing rule puts them.
QStringList writtenMembers(const SpecNode &node)
{
    const QByteArray bytes = UISpecFormat::prettyJSON(node.toJSON());
    QStringList names;
    for (const QByteArray &line : bytes.split('\n')) {
        // The name runs from after the first quote up to the next one. For "label" : "Button" that
        // quote is at index 6, so mid(1, 5) gives label.
        const QByteArray trimmed = line.trimmed();
        // Members of the node itself sit one level deep.
        if (line.startsWith("  \"") && !line.startsWith("   "))
            names.append(QString::fromUtf8(trimmed.mid(1, trimmed.indexOf('"', 1) - 1)));
    }
    return names;
}

TEST(SpecElementTest, thirteen_entries_in_menu_order_with_their_nodes)
{
    struct Row
    {
        const char *label;
        const char *icon;
        const char *type;
        const char *props;
    };
    // Two entries make a node of type menu, so the type can't identify an entry; the label does.
    // The type has its own column because props() doesn't contain it.
    const Row rows[] = {
        {"Text", "textformat", "text", R"({"text":"Text","font":"body"})"},
        {"Button", "capsule", "button",
         R"({"label":"Button","style":"filled","action":{"type":"alert","message":"Tapped"}})"},
        {"Image", "photo", "image", R"({"systemName":"star.fill","size":28})"},
        {"Text Field", "character.cursor.ibeam", "textfield", "{\"placeholder\":\"Enter\u2026\",\"key\":\"field\"}"},
        {"Toggle", "switch.2", "toggle", R"({"label":"Toggle","key":"on"})"},
        {"Link", "link", "link", R"({"label":"Link","url":"https://"})"},
        {"Divider", "minus", "divider", "{}"},
        {"Spacer", "arrow.up.and.down", "spacer", "{}"},
        {"VStack", "rectangle.split.1x2", "vstack", R"({"spacing":10})"},
        {"HStack", "rectangle.split.2x1", "hstack", R"({"spacing":10})"},
        {"Card", "rectangle.portrait", "card", R"({"padding":16,"corner":12,"spacing":10})"},
        {"Menu Button", "ellipsis.circle", "menu",
         R"({"label":"Options","icon":"ellipsis.circle","color":"green","items":[
             {"label":"Share","icon":"square.and.arrow.up"},
             {"label":"Delete","icon":"trash","destructive":true}]})"},
        {"Floating Menu", "circle.grid.2x2", "menu",
         R"({"style":"floating","icon":"ellipsis","x":130,"y":-300,"items":[
             {"label":"New chat","icon":"square.and.pencil"},
             {"label":"Settings","icon":"gearshape"},
             {"label":"Log out","icon":"arrow.right.square","destructive":true}]})"},
    };
    const QList<SpecElement> &palette = SpecElement::all();
    // Stops the test on a mismatch, since the loop indexes rows by the size of the palette.
    ASSERT_EQ(palette.size(), int(std::size(rows)));
    // A set drops duplicates, so a final size equal to that of the palette proves every label and
    // id distinct.
    QSet<QString> labels;
    QSet<QUuid> ids;
    for (int index = 0; index < palette.size(); ++index) {
        SCOPED_TRACE(rows[index].label);
        EXPECT_EQ(palette[index].label, QString::fromUtf8(rows[index].label));
        EXPECT_EQ(palette[index].icon, QString::fromUtf8(rows[index].icon));
        labels.insert(palette[index].label);
        ids.insert(palette[index].id);
        const auto node = made(index);
        EXPECT_EQ(node->type(), QString::fromUtf8(rows[index].type));
        EXPECT_EQ(node->props(), QJsonDocument::fromJson(rows[index].props).object());
        EXPECT_TRUE(node->children().isEmpty());
    }
    EXPECT_EQ(labels.size(), palette.size());
    EXPECT_EQ(ids.size(), palette.size());
    // The list is built once and shared. Ids made anew on each call would give an entry another
    // identity every time.
    EXPECT_EQ(&SpecElement::all(), &palette);
    EXPECT_EQ(SpecElement::all().first().id, palette.first().id);
}

TEST(SpecElementTest, each_call_makes_an_independent_node)
{
    const auto first = made(0);
    const auto second = made(0);
    EXPECT_NE(first->id(), second->id());
    // The change is made to one node's props only. Neither a node already made nor one made
    // afterwards from the same entry may show it.
    QJsonObject props = first->props();
    props.insert(u"text"_qs, u"Changed"_qs);
    first->setProps(props);
    EXPECT_EQ(second->props().value(u"text"_qs).toString(), u"Text"_qs);
    EXPECT_EQ(made(0)->props().value(u"text"_qs).toString(), u"Text"_qs);
}

TEST(SpecElementTest, written_members_of_made_nodes)
{
    // Members come out sorted by name. The type and message inside the action sit deeper, so they
    // aren't listed.
    EXPECT_EQ(writtenMembers(*made(1)), (QStringList{u"action"_qs, u"label"_qs, u"style"_qs, u"type"_qs}));
    // Without props or children only the type is written, with no empty children list.
    EXPECT_EQ(made(6)->toJSON(), (QJsonObject{{u"type"_qs, u"divider"_qs}}));
    EXPECT_EQ(made(7)->toJSON(), (QJsonObject{{u"type"_qs, u"spacer"_qs}}));
}

} // namespace
} // namespace vantle::test
