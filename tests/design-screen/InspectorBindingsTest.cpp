/*
 * Checks the layer that turns a node's loose JSON props into typed values for editing and writes
 * edits back. Each test opens a small document, builds InspectorBindings on its one child node and
 * the store, then reads with get() or writes with set(), write() or remove(). The result is judged
 * by the node's props and by whether the store became dirty. ActionBindings sits on top of
 * InspectorBindings and does the same for entries inside the nested "action" object. Reads of a
 * wrong type give a default and must leave the store unchanged.
 */
#include "design-screen/ActionBindings.h"
#include "design-screen/InspectorBindings.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "support/QtPrinters.h"
#include "theme/Color.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Malformed JSON gives a null document and so an empty object: a typo in a table row would read as
// a node without props, not as an error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A document whose root holds one node of the given props; the store has
// recorded no edit yet.
class InspectorBindingsTest : public ::testing::Test
{
protected:
    // Wraps the child in a vstack root and replaces the store's document with it. The store owns
    // the returned node, so the reference is good only until the next open() or apply().
    SpecNode &open(const char *childJson)
    {
        QJsonObject root{{"type", "vstack"}};
        root.insert("children", QJsonArray{object(childJson)});
        store.apply(QString::fromUtf8(QJsonDocument(root).toJson()));
        return *store.root()->children().first();
    }

    // GoogleTest builds a new fixture for each test, so edits do not carry over between tests, but
    // the rows of one table share this store.
    UISpecStore store;
};

TEST_F(InspectorBindingsTest, StringsReadTextOrTheDefaultAndWriteAsTyped)
{
    struct Row
    {
        const char *props;
        const char *shown;
    };
    // Only a JSON string counts as text. An empty string is a real value and is shown as such,
    // while a number, boolean, null, array or absent key gives the default without conversion.
    const Row rows[] = {
        {R"({"text": "Hello"})", "Hello"},
        {R"({"text": ""})", ""},
        {R"({"text": 5})", "fallback"},
        {R"({"text": true})", "fallback"},
        {R"({"text": null})", "fallback"},
        {R"({"text": ["a"]})", "fallback"},
        {R"({})", "fallback"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.props);
        InspectorBindings bindings(open(row.props), store);

        EXPECT_EQ(bindings.stringBinding("text", "fallback").get(), QString::fromUtf8(row.shown));
        EXPECT_FALSE(store.dirty()) << "reading writes nothing";
    }

    // Starts with a number under "text", so the write also has to replace a value of another type.
    SpecNode &node = open(R"({"type": "text", "text": 5})");
    InspectorBindings bindings(node, store);
    bindings.stringBinding("text", "").set("");
    // A missing key would read as Undefined, which differs from an empty string, so this tells an
    // emptied entry from a removed one.
    EXPECT_EQ(node.props().value("text"), QJsonValue(QString())) << "an emptied field keeps its key";
    EXPECT_TRUE(store.dirty());
}

TEST_F(InspectorBindingsTest, NumbersReadOnlyNumbersAndWriteWholeNumbers)
{
    struct Read
    {
        const char *props;
        double shown;
    };
    const Read reads[] = {
        {R"({"size": 12})", 12}, {R"({"size": 12.5})", 12.5}, {R"({"size": "12"})", 22},
        {R"({"size": true})", 22}, {R"({})", 22},             {R"({"size": -4})", -4},
    };
    for (const Read &read : reads) {
        SCOPED_TRACE(read.props);
        InspectorBindings bindings(open(read.props), store);
        EXPECT_EQ(bindings.numberBinding("size", 22).get(), read.shown);
    }

    struct Write
    {
        double value;
        const char *stored;
    };
    // Fractions are cut towards zero: 12.9 becomes 12 and -3.5 becomes -3, not -4. The result for
    // -0.4 must be a plain 0 without a minus sign, and 9.0e15 must keep its digits instead of an
    // exponent.
    const Write writes[] = {{12.0, "12"}, {12.9, "12"}, {-3.5, "-3"}, {-0.4, "0"}, {9.0e15, "9000000000000000"}};
    for (const Write &write : writes) {
        SCOPED_TRACE(write.value);
        // The old value is the text "12", so writing 12.0 must visibly turn a quoted value into a
        // number.
        SpecNode &node = open(R"({"type": "image", "size": "12"})");
        InspectorBindings bindings(node, store);

        bindings.numberBinding("size", 22).set(write.value);

        // Compares serialised text, so the spelling of the number counts and not just its value.
        const QJsonObject stored{{"size", node.props().value("size")}};
        EXPECT_EQ(QJsonDocument(stored).toJson(QJsonDocument::Compact),
                  QByteArray(R"({"size":)") + write.stored + "}");
    }
}

TEST_F(InspectorBindingsTest, NumbersThatAreNotFiniteOrTooLargeAreNeverWritten)
{
    // The two values of 9.3e18 lie just past the qint64 range, which ends near 9.22e18. Converting
    // such a value or a NaN to an integer is undefined in C++, so it has to be refused before any
    // cast.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 9.3e18, -9.3e18, 1e300};
    for (double value : bad) {
        SCOPED_TRACE(value);
        // 30 differs from the default of 22, so writing the default by mistake would be noticed.
        SpecNode &node = open(R"({"type": "image", "size": 30})");
        InspectorBindings bindings(node, store);

        bindings.numberBinding("size", 22).set(value);

        EXPECT_EQ(node.props().value("size"), QJsonValue(30));
        EXPECT_FALSE(store.dirty());
    }
    // The accepted range includes -2^63 but excludes 2^63. Both are exact doubles, yet the largest
    // qint64 is 2^63 - 1, which rounds up to 2^63 as a double; an upper check with "not greater
    // than" would let it through.
    EXPECT_EQ(InspectorBindings::wholeNumber(-9223372036854775808.0), std::numeric_limits<qint64>::min());
    EXPECT_EQ(InspectorBindings::wholeNumber(9223372036854775808.0), std::nullopt);
}

TEST_F(InspectorBindingsTest, BooleansReadOnlyBooleansAndStoreFalse)
{
    struct Row
    {
        const char *props;
        bool shown;
    };
    // There is no conversion from "true" or 1; whatever is not a JSON boolean reads as false.
    const Row rows[] = {{R"({"on": true})", true}, {R"({"on": false})", false}, {R"({"on": "true"})", false},
                        {R"({"on": 1})", false},   {R"({})", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.props);
        InspectorBindings bindings(open(row.props), store);
        EXPECT_EQ(bindings.boolBinding("on").get(), row.shown);
    }

    SpecNode &node = open(R"({"type": "toggle", "on": true})");
    InspectorBindings bindings(node, store);
    bindings.boolBinding("on").set(false);
    // False is stored as a value, not expressed by dropping the key.
    EXPECT_EQ(node.props().value("on"), QJsonValue(false));
}

TEST_F(InspectorBindingsTest, ColoursReadWordsAsStoredHexOrGray)
{
    const QColor gray = *Color::fromName("gray");
    struct Row
    {
        const char *props;
        QColor shown;
        bool clearable;
    };
    // Names are case-sensitive and hex needs its "#", so "Red" and "ff8800" show the gray default.
    // Both can still be cleared, because that depends on a string being stored, not on its being a
    // known colour.
    const Row rows[] = {
        {R"({"color": "red"})", *Color::fromName("red"), true},
        {R"({"color": "Red"})", gray, true},
        {R"({"color": "#0a0"})", Color::fromHex("#0a0"), true},
        {R"({"color": "#FF8800"})", QColor(0xff, 0x88, 0x00), true},
        {R"({"color": "ff8800"})", gray, true},
        {R"({"color": 255})", gray, false},
        {R"({})", gray, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.props);
        SpecNode &node = open(row.props);
        InspectorBindings bindings(node, store);
        EXPECT_EQ(bindings.colorBinding("color").get(), row.shown);
        EXPECT_EQ(InspectorBindings::holdsText(node.props(), "color"), row.clearable);
    }

    SpecNode &node = open(R"({"type": "text", "color": "red"})");
    InspectorBindings bindings(node, store);
    // Channels are cut, not rounded: 0.5 * 255 = 127.5 gives 7F, 0.25 * 255 = 63.75 gives 3F, and
    // 1.0 gives FF.
    bindings.colorBinding("color").set(QColor::fromRgbF(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(node.props().value("color"), QJsonValue("#7F3FFF"));

    EXPECT_TRUE(bindings.remove("color"));
    EXPECT_FALSE(node.props().contains("color"));
}

TEST_F(InspectorBindingsTest, ANodeThatLeftTheDocumentTakesNoWrites)
{
    SpecNode &node = open(R"({"type": "text", "text": "Hi"})");
    InspectorBindings bindings(node, store);
    // The document is replaced, as an undo does; the old node lingers until
    // the event loop runs.
    store.apply(R"({"type": "vstack", "children": [{"type": "text", "text": "Other"}]})");
    ASSERT_FALSE(store.dirty());

    // write() and remove() report the refusal with false; set() returns nothing, so its refusal
    // shows only in the unchanged props and the store that stays clean.
    EXPECT_FALSE(bindings.write("text", "Hi!"));
    bindings.stringBinding("text", "").set("Hi!");
    bindings.numberBinding("size", 1).set(3);
    EXPECT_FALSE(bindings.remove("text"));

    EXPECT_EQ(node.props().value("text"), QJsonValue("Hi"));
    EXPECT_FALSE(store.dirty());
}

TEST_F(InspectorBindingsTest, ADeletedNodeTakesNoWrites)
{
    SpecNode *node = &open(R"({"type": "text", "text": "Hi"})");
    InspectorBindings bindings(*node, store);
    store.apply(R"({"type": "vstack"})");
    // Deletes the detached node by hand, so the bindings outlive it. They must notice this, return
    // null from node() and read defaults instead of following a dangling pointer.
    delete node;

    EXPECT_EQ(bindings.node(), nullptr);
    EXPECT_EQ(bindings.stringBinding("text", "gone").get(), "gone");
    EXPECT_FALSE(bindings.write("text", "x"));
    EXPECT_FALSE(store.dirty());
}

TEST_F(InspectorBindingsTest, ActionsReadAnObjectOrNothing)
{
    struct Row
    {
        const char *props;
        const char *kind;
        const char *message;
    };
    // The "alert:Hello" shorthand is not parsed here and reads like a missing action. A type that
    // is text passes through as written, so "goto" and "Navigate" are not normalised; any other
    // type reads as "alert".
    const Row rows[] = {
        {R"({"action": {"type": "alert", "message": "Tapped"}})", "alert", "Tapped"},
        {R"({})", "alert", ""},
        {R"({"action": "alert:Hello"})", "alert", ""},
        {R"({"action": 3})", "alert", ""},
        {R"({"action": {"message": "No type"}})", "alert", "No type"},
        {R"({"action": {"type": "goto", "screen": "a.json"}})", "goto", ""},
        {R"({"action": {"type": "Navigate"}})", "Navigate", ""},
        {R"({"action": {"type": 7, "message": 7}})", "alert", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.props);
        InspectorBindings bindings(open(row.props), store);
        ActionBindings action(bindings);
        EXPECT_EQ(action.kind(), QString::fromUtf8(row.kind));
        EXPECT_EQ(action.actionBinding("message").get(), QString::fromUtf8(row.message));
        EXPECT_FALSE(store.dirty());
    }
}

TEST_F(InspectorBindingsTest, ActionWritesSetOnlyTheirEntries)
{
    struct Row
    {
        const char *name;
        const char *props;
        std::function<void(const ActionBindings &)> edit;
        const char *stored;
    };
    // Each edit touches just its own entries: a lone message gets no type added, and switching
    // kind leaves "screen" in place. The expected texts list keys alphabetically because
    // QJsonObject keeps them sorted, whatever order they were written in.
    const Row rows[] = {
        {"shorthand replaced by an object", R"({"action": "alert:Hello"})",
         [](const ActionBindings &a) { a.actionBinding("message").set("Hey"); }, R"({"message":"Hey"})"},
        {"message alone on a bare button", R"({})",
         [](const ActionBindings &a) { a.actionBinding("message").set("Hi"); }, R"({"message":"Hi"})"},
        {"emptied url kept", R"({"action": {"type": "open", "url": "https://a"}})",
         [](const ActionBindings &a) { a.actionBinding("url").set(""); }, R"({"type":"open","url":""})"},
        {"switching kind keeps screen", R"({"action": {"type": "navigate", "screen": "design/a.json"}})",
         [](const ActionBindings &a) { a.setActionKind("alert"); },
         R"({"screen":"design/a.json","type":"alert"})"},
        {"navigate target typed as is", R"({"action": {"type": "alert", "message": "M"}})",
         [](const ActionBindings &a) { a.setNavigateTarget("../../etc/passwd"); },
         R"({"message":"M","screen":"../../etc/passwd","type":"navigate"})"},
        {"url stored as typed", R"({})", [](const ActionBindings &a) { a.actionBinding("url").set("javascript:x"); },
         R"({"url":"javascript:x"})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SpecNode &node = open(row.props);
        InspectorBindings bindings(node, store);

        row.edit(ActionBindings(bindings));

        EXPECT_EQ(QJsonDocument(node.props().value("action").toObject()).toJson(QJsonDocument::Compact),
                  QByteArray(row.stored));
        EXPECT_TRUE(store.dirty());
    }
}

} // namespace
