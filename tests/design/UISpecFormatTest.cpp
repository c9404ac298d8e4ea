/*
 * Checks how spec text becomes a tree of nodes and how a tree is written back. UISpecFormat finds
 * the JSON object in the text, decides whether it is a spec and picks out the title and the tree;
 * SpecNode builds nodes from that tree, answers questions about them and turns them into JSON
 * again. Reading is lenient about wrapping, type names and stray members, while writing has one
 * fixed form that is compared byte for byte. The helpers object() and tree() give most cases their
 * input.
 */
#include "design/SpecNode.h"
#include "design/UISpecFormat.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {
namespace {

// Text that doesn't parse gives an empty object and no failure of its own.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// fromJSON() returns a bare pointer; owning the root here frees the tree when the test ends.
std::unique_ptr<SpecNode> tree(const char *json)
{
    return std::unique_ptr<SpecNode>(SpecNode::fromJSON(object(json)));
}

struct ReadCase
{
    const char *name;
    QString text;
    bool readable;
};

TEST(UISpecFormat, reads_spec_text_as_models_write_it)
{
    const QString node = u"{\"type\": \"text\"}"_qs;
    // Prose before the object is passed over, together with any after it, but text that starts
    // with the object and ends in prose is refused. In "} and {" the last closing brace comes
    // before the first opening one, so no object lies between them.
    const QList<ReadCase> cases{
        {"mark, fence and LF", QChar(0xFEFF) + u"```json\n"_qs + node + u"\n```"_qs, true},
        {"mark, fence and CRLF", QChar(0xFEFF) + u"```json\r\n"_qs + node + u"\r\n```"_qs, true},
        {"prose around the object", u"Here it is: "_qs + node + u" Enjoy!"_qs, true},
        {"object then prose", node + u" Enjoy!"_qs, false},
        {"a lone fence", u"```"_qs, false},
        {"closing brace first", u"} and {"_qs, false},
        {"a list", u"[1, 2, \"text\"]"_qs, false},
        {"blank around", u"  \n"_qs + node + u"\n  "_qs, true},
    };
    for (const ReadCase &c : cases) {
        const auto read = UISpecFormat::parseSpecJSON(c.text);
        EXPECT_EQ(read.has_value(), c.readable) << c.name;
        // Guards the dereference, so that a case which fails to read is reported and the loop goes
        // on.
        if (read && c.readable)
            EXPECT_EQ(read->value(u"type"_qs).toString(), u"text"_qs) << c.name;
    }
}

TEST(UISpecFormat, tells_specs_from_other_json)
{
    // A root member is enough whatever its value. A wrapper such as screen, content or view counts
    // only when it holds an object that looks like a spec itself.
    const QList<std::pair<const char *, bool>> cases{
        {R"({"type": "x"})", true},
        {R"({"root": 3})", true},
        {R"({"children": []})", true},
        {R"({"screen": {"children": []}})", true},
        {R"({"content": {"type": "vstack"}})", true},
        {R"({"screen": "home"})", false},
        {R"({"name": "x"})", false},
        {R"({"view": {"name": "x"}})", false},
    };
    for (const auto &[json, spec] : cases)
        EXPECT_EQ(UISpecFormat::looksLikeUISpec(object(json)), spec) << json;
}

TEST(UISpecFormat, picks_the_tree_and_the_title)
{
    // Here the whole document becomes the tree, and the odd root member stays in it.
    const auto whole = UISpecFormat::readDocument(uR"({"root": 5, "type": "text"})"_qs);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->title, u"Design"_qs);
    EXPECT_EQ(whole->tree.value(u"root"_qs).toInt(), 5) << "a root that is no object is passed over";

    const auto wrapped = UISpecFormat::readDocument(uR"({"title": "Home", "screen": {"type": "vstack"}})"_qs);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->title, u"Home"_qs);
    EXPECT_EQ(wrapped->tree, object(R"({"type": "vstack"})"));

    // A title that is no text is ignored in favour of the default.
    const auto withRoot = UISpecFormat::readDocument(uR"({"title": 3, "root": {"type": "card"}})"_qs);
    ASSERT_TRUE(withRoot);
    EXPECT_EQ(withRoot->title, u"Design"_qs);
    EXPECT_EQ(withRoot->tree.value(u"type"_qs).toString(), u"card"_qs);
}

TEST(SpecNode, merges_child_after_children_and_writes_them_once)
{
    // The number 3 is no node and is dropped. The single child goes after the listed ones, so
    // image comes before text.
    auto card = tree(R"({"type": "card", "child": {"type": "text"},
                         "children": [{"type": "image"}, 3], "corner": 18})");

    ASSERT_EQ(card->children().size(), 2);
    EXPECT_EQ(card->children().at(0)->type(), u"image"_qs);
    EXPECT_EQ(card->children().at(1)->type(), u"text"_qs);
    const QJsonObject written = card->toJSON();
    // Writing the child under both names would make the next reading add it twice.
    EXPECT_FALSE(written.contains(u"child"_qs));
    EXPECT_EQ(written.value(u"corner"_qs).toInt(), 18) << "unknown members are kept";
    const QJsonArray children = written.value(u"children"_qs).toArray();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children.at(0).toObject().value(u"type"_qs).toString(), u"image"_qs);
    EXPECT_EQ(children.at(1).toObject().value(u"type"_qs).toString(), u"text"_qs);

    // Unknown members such as corner are carried along, but the children read at first must not be
    // among them, or they would return on writing.
    card->setChildren({});
    EXPECT_FALSE(card->toJSON().contains(u"children"_qs)) << "deleted children do not come back";
}

TEST(SpecNode, keeps_the_type_as_written_and_defaults_it)
{
    EXPECT_EQ(tree(R"({"spacing": 4})")->toJSON().value(u"type"_qs).toString(), u"vstack"_qs);
    // A type that is no text counts as missing.
    EXPECT_EQ(tree(R"({"type": 7})")->type(), u"vstack"_qs);
    // The capitals survive a write and a second reading, so comparisons of types elsewhere have to
    // allow for case.
    auto upper = tree(R"({"type": "VStack"})");
    auto again = std::unique_ptr<SpecNode>(SpecNode::fromJSON(upper->toJSON()));
    EXPECT_EQ(again->type(), u"VStack"_qs);
}

TEST(SpecNode, every_reading_and_clone_makes_new_ids)
{
    const char *json = R"({"type": "vstack", "children": [{"type": "text", "text": "a"}]})";
    auto first = tree(json);
    auto second = tree(json);
    EXPECT_NE(first->id(), second->id());
    EXPECT_NE(first->children().first()->id(), second->children().first()->id());
    // Ids are not written, which is why trees with different ids have equal JSON.
    EXPECT_EQ(first->toJSON(), second->toJSON());

    std::unique_ptr<SpecNode> copy(first->clone());
    EXPECT_NE(copy->id(), first->id());
    EXPECT_NE(copy->children().first()->id(), first->children().first()->id());
    EXPECT_EQ(copy->toJSON(), first->toJSON());
}

TEST(SpecNode, finds_navigation_targets_depth_first)
{
    // The action type matches in any case, and screen wins over to, so the second button gives
    // settings.json and not x. Its nested link follows it before the next sibling. An action given
    // as text and the type open give no target, and a repeated target is listed again.
    auto screen = tree(R"({"type": "vstack", "action": {"type": "alert"}, "children": [
        {"type": "button", "action": {"type": "NaviGate", "to": "detail"}},
        {"type": "button", "action": {"type": "goto", "screen": "settings.json", "to": "x"},
         "children": [{"type": "link", "action": {"type": "screen", "screen": "flows/a"}}]},
        {"type": "button", "action": "alert:Hi"},
        {"type": "button", "action": {"type": "open", "to": "nowhere"}},
        {"type": "button", "action": {"type": "navigate", "to": "detail"}}
    ]})");

    EXPECT_EQ(screen->navigationTargets(),
              (QStringList{u"detail"_qs, u"settings.json"_qs, u"flows/a"_qs, u"detail"_qs}));
}

TEST(SpecNode, names_each_node_for_the_layers_list)
{
    // Known types get a fixed name and a detail, and the separator stays when the detail is empty.
    // For an image the last part of assetPath wins over systemName. Other types, and an icon with
    // nothing to show, appear as written.
    const QList<std::pair<const char *, QString>> cases{
        {R"({"type": "Text", "text": "Hello"})", u"Text · Hello"_qs},
        {R"({"type": "label"})", u"Text · "_qs},
        {R"({"type": "button"})", u"Button · "_qs},
        {R"({"type": "popupmenu", "label": "More"})", u"Menu · More"_qs},
        {R"({"type": "Image", "assetPath": "design/assets/A.jpg", "systemName": "star"})", u"Image · A.jpg"_qs},
        {R"({"type": "image", "systemName": "star"})", u"Image · star"_qs},
        {R"({"type": "icon"})", u"icon"_qs},
        {R"({"type": "HStack"})", u"HStack"_qs},
    };
    for (const auto &[json, title] : cases)
        EXPECT_EQ(tree(json)->layerTitle(), title) << json;
}

TEST(UISpecFormat, writes_the_blank_screen_byte_for_byte)
{
    const SpecNode blank(u"vstack"_qs, QJsonObject{{u"spacing"_qs, 12}});
    // The macro has to be a string literal, since it is joined with the file name at compile time.
    QFile golden(QStringLiteral(VANTLE_DESIGN_GOLDEN_DIR "/blank-screen.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));

    EXPECT_EQ(UISpecFormat::documentBytes(u"Untitled"_qs, blank), golden.readAll());
}

TEST(UISpecFormat, sorts_members_by_code_point_and_keeps_value_kinds)
{
    // By code point Z (5A) comes before a (61), and é (E9) comes last; a sort that ignores case
    // would put Z after b.
    const QJsonObject value = object(R"({"b": [1, 2.5, true, null, "a/b"], "Z": {}, "a": [], "é": "\"q\"\n"})");

    const QByteArray written = UISpecFormat::prettyJSON(value);

    // Empty lists and objects stay on one line, the slash is not escaped, and é is written as its
    // two UTF-8 bytes.
    EXPECT_EQ(written, QByteArray("{\n  \"Z\" : {},\n  \"a\" : [],\n  \"b\" : [\n    1,\n    2.5,\n    true,\n"
                                  "    null,\n    \"a/b\"\n  ],\n  \"\xC3\xA9\" : \"\\\"q\\\"\\n\"\n}"));
    EXPECT_EQ(QJsonDocument::fromJson(written).object(), value) << "it reads back as written";
}

TEST(UISpecFormat, loads_only_json_files_that_are_specs)
{
    TempProject project;
    // Each of the other files breaks one condition: b.json has no spec member, c.txt has a spec
    // but the wrong extension, and d.json starts with bytes that are not UTF-8.
    project.write(u"a.JSON"_qs, R"({"type": "text"})");
    project.write(u"b.json"_qs, R"({"name": "x"})");
    project.write(u"c.txt"_qs, R"({"type": "text"})");
    project.write(u"d.json"_qs, "\xFF\xFE{}");

    EXPECT_TRUE(UISpecFormat::loadUISpecFile(QUrl::fromLocalFile(project.filePath(u"a.JSON"_qs)), project.path()));
    for (const char *name : {"b.json", "c.txt", "d.json", "missing.json"})
        EXPECT_FALSE(UISpecFormat::loadUISpecFile(QUrl::fromLocalFile(project.filePath(QString::fromLatin1(name))),
                                                  project.path()))
            << name;
}

} // namespace
} // namespace vantle::test
