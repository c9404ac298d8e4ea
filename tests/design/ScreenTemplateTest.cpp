/*
 * Checks the built-in catalogue of twelve screen templates: its order, the shape and texts of its
 * JSON trees, its links and icons, and the lookup by name. Some tests walk the JSON as stored,
 * others turn it into SpecNode trees first, and one reads the source file, since parsing hides how
 * a number was written. The threaded test has to come first, because it is about the very first
 * use of the shared list. Sizes and totals are fixed numbers, so a changed template needs its
 * numbers here changed too.
 */
#include "chrome/SymbolIcons.h"
#include "design/ScreenTemplate.h"
#include "design/SpecNode.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QMetaType>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vantle::test {
namespace {

// The ID has to name a template, because the result is dereferenced right after the check.
const ScreenTemplate &entry(const QString &id)
{
    const ScreenTemplate *found = ScreenTemplate::forTarget(id);
    EXPECT_NE(found, nullptr) << qPrintable(id);
    return *found;
}

// fromJSON() hands back a raw pointer that the caller owns. Every call builds a separate tree, so
// a test may change its own.
std::unique_ptr<SpecNode> tree(const ScreenTemplate &screen)
{
    return std::unique_ptr<SpecNode>(SpecNode::fromJSON(screen.root));
}

// Counts the node itself too, so a leaf gives 1 and a stack of two leaves 3.
int nodeCount(const SpecNode &node)
{
    int count = 1;
    for (const SpecNode *child : node.children())
        count += nodeCount(*child);
    return count;
}

// Every node object of a written tree, depth first.
void forEachNode(const QJsonObject &node, const std::function<void(const QJsonObject &)> &visit)
{
    // Follows `children` only. A leaf has no such key, which reads as an empty array and ends the
    // recursion; objects under other keys, such as `items`, are not visited.
    visit(node);
    for (const QJsonValue &child : node.value(u"children"_qs).toArray())
        forEachNode(child.toObject(), visit);
}

// Every value below `value`, itself included.
void forEachValue(const QJsonValue &value, const std::function<void(const QJsonValue &)> &visit)
{
    // For an object this goes through the values and not the keys, so key names never reach
    // `visit`.
    visit(value);
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            forEachValue(item, visit);
    } else if (value.isObject()) {
        for (const QJsonValue &item : value.toObject())
            forEachValue(item, visit);
    }
}

// Collects every string value, not only the visible text: node types, styles and icon names are in
// the list as well.
QStringList texts(const QJsonObject &root)
{
    QStringList result;
    forEachValue(root, [&](const QJsonValue &value) {
        if (value.isString())
            result << value.toString();
    });
    return result;
}

TEST(ScreenTemplate, catalogue_is_made_once_when_threads_ask_together)
{
    // The first test of this binary, so these threads are the first to ask.
    std::vector<const QList<ScreenTemplate> *> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes to its own slot, so no lock is needed, and the vector is read only after
    // all have been joined. The index is captured by value, because the loop goes on changing it
    // while threads start.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &ScreenTemplate::all(); });
    for (std::thread &thread : threads)
        thread.join();
    for (const QList<ScreenTemplate> *list : seen) {
        // Comparing addresses shows that all threads got the same list and not equal copies.
        EXPECT_EQ(list, &ScreenTemplate::all());
        EXPECT_EQ(list->size(), 12);
    }
}

// The order is part of the check, so a new template has to be added at its place in this list.
TEST(ScreenTemplate, catalogue_holds_the_twelve_in_order)
{
    QStringList ids;
    for (const ScreenTemplate &screen : ScreenTemplate::all())
        ids << screen.id;
    EXPECT_EQ(ids, QStringList({u"login"_qs, u"signup"_qs, u"onboarding"_qs, u"list"_qs, u"detail"_qs, u"settings"_qs,
                                u"profile"_qs, u"dashboard"_qs, u"navdrawer"_qs, u"foodmenu"_qs, u"actionmenu"_qs,
                                u"editablelist"_qs}));
    for (const ScreenTemplate &screen : ScreenTemplate::all()) {
        EXPECT_FALSE(screen.name.isEmpty()) << qPrintable(screen.id);
        EXPECT_FALSE(screen.icon.isEmpty()) << qPrintable(screen.id);
        EXPECT_FALSE(screen.blurb.isEmpty()) << qPrintable(screen.id);
    }
}

// The spacing is that of the root node alone, while the node count covers the whole tree.
struct Shape
{
    QString id;
    int nodes;
    QString rootType;
    int spacing;
};

TEST(ScreenTemplate, trees_have_their_sizes_root_kinds_and_spacings)
{
    const QList<Shape> shapes{
        {u"login"_qs, 14, u"vstack"_qs, 16},     {u"signup"_qs, 14, u"vstack"_qs, 16},
        {u"onboarding"_qs, 9, u"vstack"_qs, 18}, {u"list"_qs, 28, u"vstack"_qs, 14},
        {u"detail"_qs, 19, u"scroll"_qs, 14},    {u"settings"_qs, 23, u"vstack"_qs, 14},
        {u"profile"_qs, 29, u"vstack"_qs, 16},   {u"dashboard"_qs, 26, u"vstack"_qs, 14},
        {u"navdrawer"_qs, 31, u"vstack"_qs, 0},  {u"foodmenu"_qs, 39, u"scroll"_qs, 16},
        {u"actionmenu"_qs, 25, u"vstack"_qs, 4}, {u"editablelist"_qs, 34, u"vstack"_qs, 14},
    };
    for (const Shape &shape : shapes) {
        const ScreenTemplate &screen = entry(shape.id);
        const auto root = tree(screen);
        EXPECT_EQ(nodeCount(*root), shape.nodes) << qPrintable(shape.id);
        EXPECT_EQ(root->type(), shape.rootType) << qPrintable(shape.id);
        // Written as a number, also the drawer's 0.
        ASSERT_TRUE(screen.root.value(u"spacing"_qs).isDouble()) << qPrintable(shape.id);
        // The fallback of -1 matches no expected spacing, so a value that is not a whole number
        // cannot pass for the drawer's 0.
        EXPECT_EQ(screen.root.value(u"spacing"_qs).toInteger(-1), shape.spacing) << qPrintable(shape.id);
    }
}

// A navigate button in a template must lead to another entry of the catalogue, or forTarget()
// would find nothing for it.
TEST(ScreenTemplate, every_navigate_target_is_a_template)
{
    QSet<QString> ids;
    for (const ScreenTemplate &screen : ScreenTemplate::all())
        ids.insert(screen.id);
    QStringList allTargets;
    for (const ScreenTemplate &screen : ScreenTemplate::all()) {
        const QStringList targets = tree(screen)->navigationTargets();
        for (const QString &target : targets)
            EXPECT_TRUE(ids.contains(target)) << qPrintable(screen.id) << " -> " << qPrintable(target);
        allTargets << targets;
    }
    // Repeats are kept, in catalogue order. The fixed list also makes sure that targets were found
    // at all; with none, the loop above would pass without checking anything.
    EXPECT_EQ(allTargets, QStringList({u"signup"_qs, u"login"_qs, u"login"_qs, u"login"_qs, u"login"_qs}));
}

// Expected texts are given as UTF-8 bytes, so the comparison does not depend on how a compiler
// reads special characters in this file.
TEST(ScreenTemplate, texts_keep_their_typographic_characters)
{
    struct Bytes
    {
        const char *id;
        QByteArray utf8;
    };
    const QList<Bytes> cases{
        {"login", QByteArray("Signing in\xE2\x80\xA6")},
        {"signup", QByteArray("Creating account\xE2\x80\xA6")},
        {"signup", QByteArray("A minute and you're in")},
        {"onboarding", QByteArray("\xE2\x97\x8F \xE2\x97\x8B \xE2\x97\x8B")},
        {"detail", QByteArray("Longer description of the item goes here. Replace with real copy \xE2\x80\x94 a few "
                              "sentences that explain what this is and why it matters.")},
        {"foodmenu", QByteArray("Ask your server for today's selection")},
        {"foodmenu", QByteArray("San Marzano tomato, mozzarella, basil")},
        {"editablelist", QByteArray("Reading \xC2\xB7 30 min \xC2\xB7 20 pts \xC2\xB7 07:30")},
        {"login", QByteArray("https://")},
    };
    for (const Bytes &expected : cases) {
        QList<QByteArray> found;
        for (const QString &text : texts(entry(QString::fromLatin1(expected.id)).root))
            found << text.toUtf8();
        // Compares whole strings, so a text that merely contains the expected one does not count.
        EXPECT_TRUE(found.contains(expected.utf8)) << expected.id << ": " << expected.utf8.constData();
    }
    EXPECT_EQ(entry(u"foodmenu"_qs).blurb.toUtf8(),
              QByteArray("Categorized food menu \xE2\x80\x94 name, description, price per row."));
    EXPECT_EQ(entry(u"actionmenu"_qs).blurb.toUtf8(),
              QByteArray("Vertical list of tappable actions \xE2\x80\x94 icon + label rows."));
    // A style name and not a visible text; texts() returns it because it takes every string value.
    EXPECT_TRUE(texts(entry(u"onboarding"_qs).root).contains(u"largetitle"_qs));
}

TEST(ScreenTemplate, profile_and_drawer_show_one_made_up_person)
{
    // Goes to the second child of the root's first child and reads the text of its first two
    // lines. A missing step gives an empty value and not a crash, so a changed layout ends in
    // empty strings.
    const auto header = [](const QString &id) {
        const QJsonObject person = entry(id).root.value(u"children"_qs).toArray().at(0).toObject();
        const QJsonArray lines
            = person.value(u"children"_qs).toArray().at(1).toObject().value(u"children"_qs).toArray();
        return QStringList{lines.at(0).toObject().value(u"text"_qs).toString(),
                           lines.at(1).toObject().value(u"text"_qs).toString()};
    };
    const QStringList profile = header(u"profile"_qs);
    EXPECT_EQ(profile, header(u"navdrawer"_qs));
    // Two empty headers would be equal too, so the name must also be there.
    EXPECT_FALSE(profile.at(0).isEmpty());
    EXPECT_TRUE(profile.at(1).endsWith(u"@example.com"_qs)) << qPrintable(profile.at(1));
}

// Looks at the numbers twice, as stored and after a round trip through SpecNode, since either
// could turn a whole number into a fraction.
TEST(ScreenTemplate, numbers_are_whole_and_leaves_have_no_children_key)
{
    for (const ScreenTemplate &screen : ScreenTemplate::all()) {
        forEachValue(screen.root, [&](const QJsonValue &value) {
            if (value.isDouble()) {
                // Qt gives a whole JSON number as LongLong and others as Double, so 16 passes and
                // 16.5 does not.
                EXPECT_EQ(value.toVariant().typeId(), QMetaType::LongLong)
                    << qPrintable(screen.id) << " " << value.toDouble();
            }
        });
        // A whole number saved again stays whole.
        const QByteArray saved = QJsonDocument(tree(screen)->toJSON()).toJson(QJsonDocument::Compact);
        // The character after ".0" is part of the search, so only the end of a number right before
        // a comma or bracket matches, not something like 1.05.
        EXPECT_FALSE(saved.contains(".0,") || saved.contains(".0}") || saved.contains(".0]")) << qPrintable(screen.id);
        forEachNode(screen.root, [&](const QJsonObject &node) {
            // A leaf has to leave the key out; an empty array is not accepted in its place.
            if (node.contains(u"children"_qs)) {
                EXPECT_FALSE(node.value(u"children"_qs).toArray().isEmpty()) << qPrintable(screen.id);
            }
            EXPECT_FALSE(node.contains(u"child"_qs)) << qPrintable(screen.id);
        });
    }
}

TEST(ScreenTemplate, trees_are_written_with_whole_numbers_only)
{
    // Parsing turns 56.0 into a whole number, so look at the trees as written.
    QFile source(QStringLiteral(VANTLE_DESIGN_SOURCE_DIR "/ScreenTemplate.cpp"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(source.readAll());
    // The shortest match is taken, or one match would run from the first tree to the end of the
    // last. The option lets the dot cross line breaks, as a tree spans many lines.
    const QRegularExpression tree(u"R\"json\((.*?)\)json\""_qs, QRegularExpression::DotMatchesEverythingOption);
    // Steps over escaped characters, so an escaped quote does not end the string early.
    const QRegularExpression string(u"\"(?:[^\"\\\\]|\\\\.)*\""_qs);
    // Finds a digit followed by a point or exponent, or a point followed by a digit: 56.0, 1e3 and
    // .5 all match, 56 does not.
    const QRegularExpression fraction(u"[0-9][.eE]|[.][0-9]"_qs);
    int trees = 0;
    for (const QRegularExpressionMatch &match : tree.globalMatch(text)) {
        ++trees;
        QString numbersOnly = match.captured(1);
        // Strings go first, so that prices or versions in texts are not taken for numbers: from
        // "spacing": 16, "text": "1.5" only the 16 is left.
        numbersOnly.remove(string);
        EXPECT_FALSE(numbersOnly.contains(fraction)) << qPrintable(numbersOnly);
    }
    // Also catches a changed raw string delimiter, with which the loop would find no trees and
    // check nothing.
    EXPECT_EQ(trees, 12);
}

TEST(ScreenTemplate, each_use_builds_a_new_tree_that_edits_do_not_reach)
{
    const ScreenTemplate &login = entry(u"login"_qs);
    // A copy and not a reference, so that it would show a change to the catalogue's own entry.
    const QJsonObject before = login.root;
    const auto first = tree(login);
    const auto second = tree(login);
    EXPECT_EQ(first->toJSON(), second->toJSON());
    EXPECT_EQ(first->toJSON(), login.root);
    // The JSON is equal although the IDs differ, so node IDs are not part of what is written out.
    EXPECT_NE(first->id(), second->id());
    EXPECT_NE(first->children().at(1)->id(), second->children().at(1)->id());

    // props() is changed as a local copy and has to be put back with setProps() to take effect.
    // Together with emptying the root, this edits the first tree at two depths before the
    // catalogue and a fresh tree are compared.
    QJsonObject props = first->children().at(2)->props();
    props.insert(u"text"_qs, u"Changed"_qs);
    first->children().at(2)->setProps(props);
    first->setChildren({});
    EXPECT_EQ(login.root, before);
    EXPECT_EQ(ScreenTemplate::forTarget(u"login"_qs)->root, before);
    EXPECT_EQ(tree(login)->toJSON(), second->toJSON());
}

// The name is lower-cased and loses one `.json`, then has to equal an ID: "SignUp.json" becomes
// "signup", but "login.json.json" still ends in `.json` and finds nothing. Spaces are not trimmed
// or removed.
TEST(ScreenTemplate, navigate_lookup_matches_lower_cased_ids)
{
    const struct
    {
        QString target;
        QString found; // empty: none
    } cases[]{
        {u"Login"_qs, u"login"_qs},
        {u"login.json"_qs, u"login"_qs},
        {u"SignUp.json"_qs, u"signup"_qs},
        {u"EditableList"_qs, u"editablelist"_qs},
        {u"login.json.json"_qs, u""_qs},
        {u"Sign Up"_qs, u""_qs},
        {u"home"_qs, u""_qs},
        {u""_qs, u""_qs},
        {u" login"_qs, u""_qs},
    };
    for (const auto &item : cases) {
        const ScreenTemplate *found = ScreenTemplate::forTarget(item.target);
        EXPECT_EQ(found ? found->id : QString(), item.found) << qPrintable(item.target);
    }
}

// Gathers icon names from the three places that hold them: the template itself, its nodes and the
// entries of their `items`. The set drops repeats, so each symbol is drawn once.
TEST(ScreenTemplate, every_symbol_named_draws_an_icon_of_ours)
{
    QSet<QString> symbols;
    for (const ScreenTemplate &screen : ScreenTemplate::all()) {
        symbols.insert(screen.icon);
        forEachNode(screen.root, [&](const QJsonObject &node) {
            for (const QString &key : {u"systemName"_qs, u"icon"_qs})
                if (node.value(key).isString())
                    symbols.insert(node.value(key).toString());
            // These entries are not nodes under `children`, so forEachNode() does not reach them
            // and they are read here.
            for (const QJsonValue &item : node.value(u"items"_qs).toArray())
                if (item.toObject().value(u"icon"_qs).isString())
                    symbols.insert(item.toObject().value(u"icon"_qs).toString());
        });
    }
    // The number of different symbols, which would fall if one of the places above were no longer
    // read.
    EXPECT_EQ(symbols.size(), 38);
    for (const QString &symbol : symbols) {
        // Being known and being drawable are checked apart, as a listed symbol could still give an
        // empty picture.
        EXPECT_TRUE(SymbolIcons::has(symbol)) << qPrintable(symbol);
        EXPECT_FALSE(SymbolIcons::pixmap(symbol, Qt::black, 24).toImage().isNull()) << qPrintable(symbol);
    }
}

} // namespace
} // namespace vantle::test
