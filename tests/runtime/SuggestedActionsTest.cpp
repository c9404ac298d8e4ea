/*
 * Checks how suggested actions travel from text output to a clickable chip. One route turns an
 * @@ACTIONS@@ line straight into actions whose payload is base64 JSON; the other decodes the bare
 * JSON into records for the steps card and renders them as HTML links with a payload inside. The
 * routes differ in strictness and in the fields they carry, so the tests decode payloads before
 * comparing them. Only constants and small helpers are shared between the tests.
 */
#include "runtime/SuggestedAction.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Text that is not base64 JSON gives an empty object, not an error, so a broken payload shows up
// only as a mismatch with the expected fields.
QJsonObject decode(const QString &payload)
{
    return QJsonDocument::fromJson(QByteArray::fromBase64(payload.toLatin1())).object();
}

// The value of "a" as the card's link bridge reads it.
QJsonObject chipPayload(const QString &item)
{
    // The 6 is the length of href=', so start is the first character of the URL and the next
    // single quote ends it.
    const qsizetype start = item.indexOf(QStringLiteral("href='")) + 6;
    const QUrl url(item.mid(start, item.indexOf(u'\'', start) - start));
    EXPECT_EQ(url.scheme(), QStringLiteral("vantle"));
    EXPECT_EQ(url.host(), QStringLiteral("act"));
    // FullyDecoded matters because base64 can hold +, / and =, which a link may percent-encode;
    // padding left as %3D would corrupt the decoded bytes.
    return decode(QUrlQuery(url).queryItemValue(QStringLiteral("a"), QUrl::FullyDecoded));
}

// The first action has an instruction and a permission but no tool, the second a tool and an
// argument but no instruction. The JSON holds no line break, so it fits on one marker line.
const QString twoActions = QStringLiteral(
    R"({"actions":[{"id":"t","label":"Run tests","kind":"prompt","instruction":"run the tests","permission":"auto"},)"
    R"({"id":"b","label":"Build","kind":"tool","tool":"build","argument":{"target":"app"}}]})");

TEST(ParseSuggestedActions, TakesTheFirstActionsLineOnly)
{
    // Blanks before and after the marker are tolerated. The later line holds a valid action z, so
    // a parser that gathered both lines would return 3 actions, not 2.
    const QString output
        = QStringLiteral("prose\n  \t@@ACTIONS@@ ") + twoActions
          + QStringLiteral("\n@@ACTIONS@@{\"actions\":[{\"id\":\"z\",\"label\":\"Z\",\"kind\":\"k\"}]}\n");

    const QList<SuggestedAction> actions = SuggestedActions::parseSuggestedActions(output);

    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].id, QStringLiteral("t"));
    EXPECT_EQ(actions[0].label, QStringLiteral("Run tests"));
    EXPECT_EQ(decode(actions[0].payload), (QJsonObject{{"id", "t"},
                                                       {"label", "Run tests"},
                                                       {"kind", "prompt"},
                                                       {"instruction", "run the tests"},
                                                       {"permission", "auto"}}));
    // The argument object is left out of this payload, and an absent instruction gets no key.
    // Chips built by renderActionChips differ on both points.
    EXPECT_EQ(decode(actions[1].payload),
              (QJsonObject{{"id", "b"}, {"label", "Build"}, {"kind", "tool"}, {"tool", "build"}}));
    EXPECT_FALSE(actions[1].payload.contains(u'\n'));
}

TEST(ParseSuggestedActions, AMalformedFirstLineGivesNothingEvenWithAGoodSecond)
{
    const QString output = QStringLiteral("@@ACTIONS@@ {nope\n@@ACTIONS@@ ") + twoActions;
    EXPECT_TRUE(SuggestedActions::parseSuggestedActions(output).isEmpty());
}

TEST(ParseSuggestedActions, AMissingKindFailsTheWholePayloadButAMissingInstructionDoesNot)
{
    // The first action is complete, yet it is dropped with the second: one bad entry rejects the
    // list instead of shortening it.
    EXPECT_TRUE(
        SuggestedActions::parseSuggestedActions(
            QStringLiteral(R"(@@ACTIONS@@{"actions":[{"id":"a","label":"A","kind":"x"},{"id":"b","label":"B"}]})"))
            .isEmpty());
    // A tool of the wrong type is as fatal as a missing kind, although tool may be left out
    // altogether.
    EXPECT_TRUE(SuggestedActions::parseSuggestedActions(
                    QStringLiteral(R"(@@ACTIONS@@{"actions":[{"id":"a","label":"A","kind":"x","tool":7}]})"))
                    .isEmpty());
    EXPECT_EQ(SuggestedActions::parseSuggestedActions(
                  QStringLiteral(R"(@@ACTIONS@@{"actions":[{"id":"a","label":"A","kind":"x","extra":[1]}]})"))
                  .size(),
              1);
    EXPECT_TRUE(SuggestedActions::parseSuggestedActions(QStringLiteral("no markers")).isEmpty());
    EXPECT_TRUE(SuggestedActions::parseSuggestedActions(QStringLiteral("@@ACTIONS@@{\"actions\":[]}")).isEmpty());
}

TEST(ParseSuggestedActions, ADescriptionOfAnyTypeCostsTheChipsNothing)
{
    // The chips never show a description, so they do not read it; the steps
    // card, which shows it, still refuses a payload with a bad one.
    const QString descriptions[] = {QStringLiteral("7"),    QStringLiteral("[\"x\"]"), QStringLiteral("{\"a\":1}"),
                                    QStringLiteral("true"), QStringLiteral("null"),    QStringLiteral("\"fine\"")};
    for (const QString &description : descriptions) {
        const QString payload = QStringLiteral(R"({"actions":[{"id":"a","label":"A","kind":"x"},)")
                                + QStringLiteral(R"({"id":"b","label":"B","kind":"y","description":)") + description
                                + QStringLiteral(R"(},{"id":"c","label":"C","kind":"z"}]})");
        const QList<SuggestedAction> actions
            = SuggestedActions::parseSuggestedActions(QStringLiteral("@@ACTIONS@@") + payload);
        ASSERT_EQ(actions.size(), 3) << description.toStdString();
        EXPECT_EQ(actions[1].id, QStringLiteral("b"));
        EXPECT_EQ(decode(actions[1].payload), (QJsonObject{{"id", "b"}, {"label", "B"}, {"kind", "y"}}));

        // The steps card takes null as no description. With 7 there are still three chips, while
        // decodePayload returns nothing.
        const bool readable = description == QStringLiteral("null") || description.startsWith(u'"');
        EXPECT_EQ(SuggestedActions::decodePayload(payload, SuggestedActions::PayloadReader::StepsCard).has_value(),
                  readable)
            << description.toStdString();
    }
}

TEST(SuggestedActionPayload, IsAcceptedOnlyInTheBase64Alphabet)
{
    const SuggestedAction action
        = SuggestedActions::parseSuggestedActions(QStringLiteral("@@ACTIONS@@ ") + twoActions).first();

    EXPECT_EQ(SuggestedActions::decodeActionPayload(action.payload)->value(QStringLiteral("id")).toString(),
              QStringLiteral("t"));
    // Qt's default base64 decoder skips characters outside its alphabet, so refusing the newline
    // or the minus takes a stricter reading than that default.
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("eyJ\"; import os"), QStringLiteral("e30=\n"),
                               QStringLiteral("e30-"), QStringLiteral("W10=") /* [] is not an object */})
        EXPECT_FALSE(SuggestedActions::decodeActionPayload(bad).has_value()) << bad.toStdString();
}

TEST(RenderActionChips, BuildsTheChipLinkWithArgumentAndKeyword)
{
    const auto records = SuggestedActions::decodePayload(twoActions, SuggestedActions::PayloadReader::StepsCard);
    ASSERT_TRUE(records.has_value());

    const QString prompt = SuggestedActions::renderActionChips(0, records->at(0), twoActions);
    const QString tool = SuggestedActions::renderActionChips(1, records->at(1), twoActions);

    EXPECT_TRUE(prompt.startsWith(QStringLiteral("<li class='tap'><a class='step-btn' href='vantle://act?a=")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("'><span class='act-main'>Run tests</span></a></li>")));
    // Fields the action lacks are still written here, tool as an empty string and argument as an
    // empty object, while the action's permission is not carried over.
    EXPECT_EQ(chipPayload(prompt), (QJsonObject{{"id", "t"},
                                                {"label", "Run tests"},
                                                {"kind", "prompt"},
                                                {"instruction", "run the tests"},
                                                {"tool", ""},
                                                {"argument", QJsonObject{}}}));
    EXPECT_TRUE(
        tool.endsWith(QStringLiteral("<span class='act-main'>Build</span><span class='act-kw'>build</span></a></li>")));
    EXPECT_EQ(chipPayload(tool).value(QStringLiteral("argument")).toObject(), (QJsonObject{{"target", "app"}}));
    EXPECT_EQ(chipPayload(tool).value(QStringLiteral("instruction")).toString(), QString());
}

TEST(RenderActionChips, KeywordOnlyForToolKindAndDescriptionAsSubLine)
{
    const QString payload = QStringLiteral(
        R"({"actions":[{"id":"a","label":"A","kind":"tool"},{"id":"b","label":"B","kind":"prompt","tool":"x","description":"more <i>"}]})");
    const auto records = SuggestedActions::decodePayload(payload, SuggestedActions::PayloadReader::StepsCard);

    // Kind tool without a tool name shows the word tool as its keyword. Kind prompt below shows
    // none, even though its tool is x.
    EXPECT_TRUE(SuggestedActions::renderActionChips(0, records->at(0), payload)
                    .contains(QStringLiteral("<span class='act-kw'>tool</span>")));
    const QString second = SuggestedActions::renderActionChips(1, records->at(1), payload);
    EXPECT_FALSE(second.contains(QStringLiteral("act-kw")));
    EXPECT_TRUE(
        second.contains(QStringLiteral("<span class='act-main'>B<div class='act-sub'>more &lt;i&gt;</div></span>")));
}

TEST(RenderActionChips, AgentTextCannotLeaveTheHrefAttribute)
{
    // The J delimiter is needed because the text contains )" after alert(1), which would end a
    // plain raw string there.
    const QString payload = QStringLiteral(
        R"J({"actions":[{"id":"x' onmouseover='alert(1)","label":"<img src=x onerror=alert(1)>","kind":"tool","tool":"\"><script>"}]})J");
    const auto records = SuggestedActions::decodePayload(payload, SuggestedActions::PayloadReader::StepsCard);

    const QString item = SuggestedActions::renderActionChips(0, records->at(0), payload);

    // Split at single quotes, piece 1 is tap, piece 3 is step-btn and piece 5 is the URL. A quote
    // let through from the id would cut the URL short and raise the count checked below.
    const QString href = item.section(u'\'', 5, 5);
    for (const QChar c : href)
        EXPECT_TRUE(c.isLetterOrNumber() || QStringLiteral(":/?=%-._~").contains(c)) << item.toStdString();
    EXPECT_FALSE(item.contains(QStringLiteral("<img")));
    EXPECT_FALSE(item.contains(QStringLiteral("<script")));
    // Five attributes with two quotes each make 10: tap, step-btn, the href, act-main, and act-kw
    // because the kind is tool.
    EXPECT_EQ(item.count(u'\''), 10); // the class and href attributes only
}

TEST(DecodeActionArguments, GivesAnEmptyObjectForAnythingOdd)
{
    // These entries lack id, label and kind, so this lookup does not apply the checks an action
    // must pass to become a chip. Index 1 has an array as argument, 2 is a string, 3 has no
    // argument and 9 is past the end.
    const QString payload = QStringLiteral(R"({"actions":[{"argument":{"a":1}},{"argument":[1]},"x",{}]})");
    EXPECT_EQ(SuggestedActions::decodeActionArguments(payload, 0), (QJsonObject{{"a", 1}}));
    EXPECT_TRUE(SuggestedActions::decodeActionArguments(payload, 1).isEmpty());
    EXPECT_TRUE(SuggestedActions::decodeActionArguments(payload, 2).isEmpty());
    EXPECT_TRUE(SuggestedActions::decodeActionArguments(payload, 3).isEmpty());
    EXPECT_TRUE(SuggestedActions::decodeActionArguments(payload, 9).isEmpty());
    EXPECT_TRUE(SuggestedActions::decodeActionArguments(QStringLiteral("nope"), 0).isEmpty());
}

} // namespace
