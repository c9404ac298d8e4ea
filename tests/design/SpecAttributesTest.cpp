/*
 * Checks how loosely typed attribute values of a screen spec become numbers, lengths, colours,
 * alignments and styles. A case usually sends a JSON literal through json() and compares the
 * result of one converter. Numbers, lengths and colours that can't be read come back as nothing,
 * while alignments, fonts and weights fall back to a fixed default. The enabledWhen cases need a
 * node and a SpecState together, because the condition names a key of that state.
 */
#include "design/SpecAttributes.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "theme/Color.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {
// A QJsonDocument holds an object or an array, so the text is wrapped in brackets and element 0 is
// the bare value. Text that doesn't parse gives an empty array, whose at(0) is Undefined, the same
// as a missing attribute.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}
} // namespace

TEST(SpecAttributesTest, NumbersFromJsonAndText)
{
    struct Case { const char *value; std::optional<double> expected; };
    // Text has to be a number from end to end: "1e2" gives 100 and "0x10" gives 16, but a unit or
    // a blank on either side gives nothing.
    const Case cases[] = {
        {"12", 12}, {"12.5", 12.5}, {"\"12\"", 12}, {"\"1e2\"", 100}, {"\"0x10\"", 16}, {"\"-3\"", -3},
        {"true", 1}, {"false", 0}, {"\"\"", std::nullopt}, {"\"12px\"", std::nullopt},
        {"\" 12\"", std::nullopt}, {"\"12 \"", std::nullopt}, {"\"\\t12\"", std::nullopt},
        {"null", std::nullopt}, {"[1]", std::nullopt}, {"{}", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(specNumber(json(c.value)), c.expected) << c.value;
    EXPECT_FALSE(specNumber(QJsonValue(QJsonValue::Undefined)));
    // Infinity passes as a number here; it is length() that turns it away.
    EXPECT_TRUE(std::isinf(*specNumber(QJsonValue(QStringLiteral("inf")))));
}

TEST(SpecAttributesTest, NumbersIgnoreTheProgramLocale)
{
    // Copied into a string, because a later setlocale() may overwrite the buffer this pointer
    // leads to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // German writes the decimal sign as a comma, which would upset a parser that follows the
    // locale. Where that locale isn't installed the call returns null and C.UTF-8 is tried.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "C.UTF-8");
    EXPECT_EQ(specNumber(QJsonValue(QStringLiteral("2.5"))), 2.5);
    EXPECT_FALSE(specNumber(QJsonValue(QStringLiteral("2,5"))));
    // The locale belongs to the whole process, so later tests would inherit the change.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(SpecAttributesTest, LengthsRejectNonFiniteAndNegative)
{
    EXPECT_EQ(SpecAttributes::length(json("\"12\"")), 12);
    EXPECT_EQ(SpecAttributes::length(json("0")), 0);
    for (const char *value : {"-1", "\"-3\"", "\"inf\"", "\"nan\"", "\"-infinity\""})
        EXPECT_FALSE(SpecAttributes::length(json(value))) << value;
}

TEST(SpecAttributesTest, NumberListsKeepOnlyJsonNumbers)
{
    // Text and null are dropped, but true counts as 1, so five entries leave three.
    EXPECT_EQ(specNumberList(json("[1, \"2\", 3.5, null, true]")), (QList<double>{1, 3.5, 1}));
    EXPECT_TRUE(specNumberList(json("\"1,2,3\"")).isEmpty());
    EXPECT_TRUE(specNumberList(QJsonValue()).isEmpty());
}

TEST(SpecAttributesTest, ColorListsAreHexOnly)
{
    EXPECT_EQ(specColorList(json("[\"#ff0000\", \"#0000ff\"]")),
              (QList<QColor>{QColor(255, 0, 0), QColor(0, 0, 255)}));
    // One entry that is no text voids the whole list, unlike number lists, which skip it.
    EXPECT_FALSE(specColorList(json("[\"#ff0000\", 5]")));
    EXPECT_FALSE(specColorList(json("[]")));
    EXPECT_FALSE(specColorList(json("\"#ff0000\"")));
    // Names aren't looked up in lists: text that is no hex colour becomes black and keeps its
    // place.
    EXPECT_EQ(specColorList(json("[\"red\"]")), (QList<QColor>{QColor(0, 0, 0)}));
}

TEST(SpecAttributesTest, ColorsByNameThenHash)
{
    EXPECT_EQ(specColor(json("\"ReD\"")), Color::fromName(QStringLiteral("red")));
    EXPECT_EQ(specColor(json("\"#ff8800\"")), QColor(255, 136, 0));
    // Each short digit is doubled: F80 reads as FF8800, which is 255, 136, 0.
    EXPECT_EQ(specColor(json("\"#F80\"")), QColor(255, 136, 0));
    EXPECT_FALSE(specColor(json("\"ff8800\"")));
    EXPECT_FALSE(specColor(json("5")));
    EXPECT_FALSE(specColor(QJsonValue(QJsonValue::Undefined)));
}

TEST(SpecAttributesTest, AlignmentsStylesAndWeights)
{
    using H = SpecHorizontalAlignment;
    EXPECT_EQ(SpecAttributes::horizontalAlignmentFor(json("\"CENTER\"")), H::center);
    EXPECT_EQ(SpecAttributes::horizontalAlignmentFor(json("\"trailing\"")), H::trailing);
    EXPECT_EQ(SpecAttributes::horizontalAlignmentFor(json("\"right\"")), H::leading);
    EXPECT_EQ(SpecAttributes::horizontalAlignmentFor(QJsonValue(QJsonValue::Undefined)), H::leading);
    EXPECT_EQ(SpecAttributes::verticalAlignmentFor(QJsonValue(QJsonValue::Undefined)), SpecVerticalAlignment::center);
    EXPECT_EQ(SpecAttributes::verticalAlignmentFor(json("\"Bottom\"")), SpecVerticalAlignment::bottom);
    EXPECT_EQ(SpecAttributes::verticalAlignmentFor(json("\"middle\"")), SpecVerticalAlignment::center);
    EXPECT_EQ(SpecAttributes::textAlignmentFor(json("\"center\"")), H::center);
    EXPECT_EQ(SpecAttributes::fontFor(json("\"LargeTitle\"")), SpecTextStyle::largeTitle);
    EXPECT_EQ(SpecAttributes::fontFor(json("\"caption2\"")), SpecTextStyle::caption2);
    EXPECT_EQ(SpecAttributes::fontFor(json("\"Title4\"")), SpecTextStyle::body);
    EXPECT_EQ(SpecAttributes::fontFor(json("14")), SpecTextStyle::body);
    EXPECT_EQ(SpecAttributes::weightFor(json("\"SemiBold\"")), SpecFontWeight::semibold);
    EXPECT_EQ(SpecAttributes::weightFor(json("\"thin\"")), SpecFontWeight::regular);
    EXPECT_EQ(SpecAttributes::weightFor(json("\"black\"")), SpecFontWeight::regular);
}

TEST(SpecAttributesTest, EnabledWhenReadsToggleKeys)
{
    SpecState state;
    state.setBool(QStringLiteral("agree"), true);
    struct Case { QJsonValue condition; bool expected; };
    // A missing, empty or non-text condition enables. Keys match by case and an unset key reads
    // false, so "Agree" disables. One "!" is taken off, so "!!x" negates the unset key "!x".
    const Case cases[] = {
        {QJsonValue(QJsonValue::Undefined), true}, {QStringLiteral(""), true}, {5, true},
        {QStringLiteral("agree"), true}, {QStringLiteral("!agree"), false},
        {QStringLiteral("Agree"), false}, {QStringLiteral("!Agree"), true},
        {QStringLiteral("!"), true}, {QStringLiteral("!!x"), true}, {QStringLiteral("never"), false},
    };
    for (const Case &c : cases) {
        QJsonObject props;
        if (!c.condition.isUndefined())
            props.insert(QStringLiteral("enabledWhen"), c.condition);
        SpecNode node(QStringLiteral("button"), props);
        EXPECT_EQ(SpecAttributes::isEnabled(node, state), c.expected) << c.condition.toString().toStdString();
    }
    // Setting the empty key flips the answer for "!", which shows that it negates that key.
    state.setBool(QString(), true);
    SpecNode lone(QStringLiteral("button"), {{QStringLiteral("enabledWhen"), QStringLiteral("!")}});
    EXPECT_FALSE(SpecAttributes::isEnabled(lone, state));
}

TEST(SpecAttributesTest, StateStoresEmptyTexts)
{
    SpecState state;
    EXPECT_EQ(state.string(QStringLiteral("name")), QString());
    // Reading an unset key must not create it, since an empty stored text counts as present.
    EXPECT_FALSE(state.strings().contains(QStringLiteral("name")));
    state.setString(QStringLiteral("name"), QString());
    EXPECT_TRUE(state.strings().contains(QStringLiteral("name")));
    EXPECT_FALSE(state.boolValue(QStringLiteral("toggle")));
}
