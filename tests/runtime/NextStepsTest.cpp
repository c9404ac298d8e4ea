/*
 * Pins how suggested next steps travel from a reply to clickable items. extractNextSteps splits a
 * reply into body and steps with the help of the list-line rules, tidyActionLabel turns each
 * proposal into a short command or drops it, and the render functions wrap what is left in links
 * that carry the text as a query value. The expected HTML is compared literally, so quoting,
 * escaping and the order of elements are part of the contract.
 */
#include "runtime/NextSteps.h"
#include "support/QtPrinters.h"

#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// One proposal and the command it must become, both as UTF-8 bytes.
struct TidyRow
{
    const char *step;
    const char *tidied; // empty: dropped
};

// Rows print by name (their padding bytes are never set).
void PrintTo(const TidyRow &row, std::ostream *os)
{
    *os << row.step;
}

class TidyActionLabel : public ::testing::TestWithParam<TidyRow>
{
};

TEST_P(TidyActionLabel, TurnsAProposalIntoACommand)
{
    // The rows hold curly quotes, dashes and wide spaces, so both sides must be decoded as UTF-8
    // before they are compared.
    EXPECT_EQ(NextSteps::tidyActionLabel(QString::fromUtf8(GetParam().step)), QString::fromUtf8(GetParam().tidied));
}

INSTANTIATE_TEST_SUITE_P(Table, TidyActionLabel,
                         ::testing::Values(TidyRow{"Let me know if this works", ""}, TidyRow{"Done", ""},
                                           TidyRow{"That's it!", ""}, TidyRow{"Good luck with the launch", ""},
                                           TidyRow{"Deploy", ""},
                                           TidyRow{"Run the tests, and I'll fix any failures", "Run the tests"},
                                           TidyRow{"Say go and I'll deploy it", "Deploy it"},
                                           TidyRow{"Say \u201Cyes\u201D and I will ship the build", "Ship the build"},
                                           TidyRow{"Connect your laptop and I'll run the build", "Run the build"},
                                           TidyRow{"Please review the diff when you're ready.", "Review the diff"},
                                           TidyRow{"Next, add tests.", "Add tests"},
                                           TidyRow{"- I can add a dark mode if you'd like", "Add a dark mode"},
                                           TidyRow{"You could then   wire the   button", "Wire the button"},
                                           TidyRow{"If you want me to, write the docs", "Write the docs"},
                                           TidyRow{"Just ask me to refactor the parser", "Refactor the parser"},
                                           TidyRow{"Tell me to push — let me know", ""},
                                           TidyRow{"Add a README — let me know what you think", "Add a README"},
                                           TidyRow{"-\u00A0Run\u00A0the\u2003tests", "Run the tests"}));

TEST(ListLines, RecogniseAndStripMarkers)
{
    EXPECT_TRUE(NextSteps::isListItemLine(QStringLiteral("  - a")));
    // No blank is needed after the number's dot, so a decimal at the start of a line counts as an
    // item; "10 items" has neither dot nor bracket and does not.
    EXPECT_TRUE(NextSteps::isListItemLine(QStringLiteral("1.5 GHz needed.")));
    EXPECT_TRUE(NextSteps::isListItemLine(QStringLiteral("\u0663) arabic-indic three")));
    EXPECT_FALSE(NextSteps::isListItemLine(QStringLiteral("10 items")));
    EXPECT_FALSE(NextSteps::isListItemLine(QStringLiteral("Thanks!")));
    EXPECT_TRUE(NextSteps::isListItemLine(QStringLiteral("---")));

    // A leading number goes together with everything up to its dot or bracket: "1.5 GHz needed."
    // leaves "5 GHz needed.", "3 apples." leaves nothing because its only dot is the last
    // character, and "7 wonders" stays whole.
    EXPECT_EQ(NextSteps::stripListMarker(QStringLiteral("1.5 GHz needed.")), QStringLiteral("5 GHz needed."));
    EXPECT_EQ(NextSteps::stripListMarker(QStringLiteral("3 apples.")), QString());
    EXPECT_EQ(NextSteps::stripListMarker(QStringLiteral("---")), QString());
    EXPECT_EQ(NextSteps::stripListMarker(QStringLiteral("• • Check logs")), QStringLiteral("Check logs"));
    EXPECT_EQ(NextSteps::stripListMarker(QStringLiteral("2) Deploy it")), QStringLiteral("Deploy it"));
    EXPECT_EQ(NextSteps::stripListMarker(QStringLiteral("7 wonders")), QStringLiteral("7 wonders"));
}

TEST(ExtractNextSteps, TakesTheListAfterTheLastHeading)
{
    const auto extracted = NextSteps::extractNextSteps(QStringLiteral(
        "Intro\n## Next steps\n- old\n\nMore text\n**Next steps:**\n- Run the tests\n\n* Ship it\nThanks!\nBye"));

    // The earlier "Next steps" heading and its "- old" item stay in the body. The blank line
    // between the items does not end the list but "Thanks!" does, and the text from there on is in
    // neither result.
    EXPECT_EQ(extracted.steps, (QStringList{QStringLiteral("Run the tests"), QStringLiteral("Ship it")}));
    EXPECT_EQ(extracted.body, QStringLiteral("Intro\n## Next steps\n- old\n\nMore text"));
}

TEST(ExtractNextSteps, LeavesAReplyWithoutAListUnchanged)
{
    // The first line after the heading is prose, so the search stops there and the later "- not
    // reached" is not taken as a step.
    const QString prose = QStringLiteral("Done.\n### Next: \nWe could do more later.\n- not reached");
    EXPECT_EQ(NextSteps::extractNextSteps(prose).body, prose);
    EXPECT_TRUE(NextSteps::extractNextSteps(prose).steps.isEmpty());
    EXPECT_EQ(NextSteps::extractNextSteps(QStringLiteral("no heading")).body, QStringLiteral("no heading"));
}

QString fillTextOf(const QString &item)
{
    // The 6 is the length of "href='". The link ends at the next single quote, which works only
    // because an apostrophe inside the link is written as %27.
    const qsizetype start = item.indexOf(QStringLiteral("href='")) + 6;
    const QUrl url(item.mid(start, item.indexOf(u'\'', start) - start));
    EXPECT_EQ(url.host(), QStringLiteral("fill"));
    return QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
}

TEST(RenderStepLink, FillsTheInputAndShowsTheLabelLiterally)
{
    const QString item = NextSteps::renderStepLink(QStringLiteral("Check Bob's <b>bold</b> & fix it"));

    EXPECT_TRUE(item.startsWith(
        QStringLiteral("<li class='tap'><a class='step-btn' href='vantle://fill?text=agent%20Check%20Bob%27s%20")));
    EXPECT_TRUE(item.endsWith(QStringLiteral(
        "'><span class='step-kw'>agent</span> Check Bob's &lt;b&gt;bold&lt;/b&gt; &amp; fix it</a></li>")));
    EXPECT_EQ(fillTextOf(item), QStringLiteral("agent Check Bob's <b>bold</b> & fix it"));
    // The class of li, the class of a, the href and the class of span make 4 x 2 = 8 quotes. An
    // unescaped apostrophe in the link would raise the count.
    EXPECT_EQ(item.count(u'\''), 8 + 1); // six quotes of attributes plus the apostrophe in the label
    EXPECT_TRUE(NextSteps::renderStepLink(QStringLiteral("Done")).isEmpty());
}

TEST(RenderProseSteps, GivesTipsWithoutStepsAndButtonsWithThem)
{
    const QString tips = NextSteps::renderProseSteps({});
    EXPECT_TRUE(tips.contains(
        QStringLiteral("<!--vantle:nochrome--><div class='steps'><div class='hd'>Next steps</div><ul>"
                       "<li>Open the <b>Preview</b> tab to view generated HTML.</li>"
                       "<li>Browse output in the <b>Files</b> tab.</li>"
                       "<li>Iterate: just say what to change next (<code>agent &lt;…&gt;</code> still works)</li>"
                       "</ul></div>")));

    const QString buttons = NextSteps::renderProseSteps(
        {QStringLiteral("Run the tests"), QStringLiteral("Deploy"), QStringLiteral("Open the preview")});
    // "Deploy" is dropped by the tidying, which leaves two buttons for three steps.
    EXPECT_EQ(buttons.count(QStringLiteral("class='step-btn'")), 2);
    EXPECT_TRUE(buttons.contains(QStringLiteral("</span> Run the tests</a></li><li class='tap'>")));

    // The tips depend on the given list being empty, not on how many buttons come out: one step
    // that is dropped gives an empty list.
    const QString allDropped = NextSteps::renderProseSteps({QStringLiteral("Done")});
    EXPECT_TRUE(allDropped.contains(QStringLiteral("<div class='hd'>Next steps</div><ul></ul></div>")));
}

TEST(RenderStepsCard, ShowsEveryActionOrFallsBackToTips)
{
    QString five = QStringLiteral("{\"actions\":[");
    for (int i = 0; i < 5; ++i)
        five += QStringLiteral("%1{\"id\":\"%2\",\"label\":\"Step %2\",\"kind\":\"prompt\"}")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i);
    five += QStringLiteral("]}");

    const QString card = NextSteps::renderStepsCard(five);

    EXPECT_TRUE(card.contains(QStringLiteral(
        "<!--vantle:nochrome--><div class='steps'><div class='hd'>Next steps</div><ul><li class='tap'>")));
    // Five actions give five links, in the order of the JSON.
    EXPECT_EQ(card.count(QStringLiteral("vantle://act?a=")), 5);
    EXPECT_LT(card.indexOf(QStringLiteral("Step 0")), card.indexOf(QStringLiteral("Step 4")));
    // An empty list, an action without a kind and text that is not JSON all end in the tips.
    for (const QString &fallback :
         {QStringLiteral("{\"actions\":[]}"), QStringLiteral("{\"actions\":[{\"id\":\"a\",\"label\":\"A\"}]}"),
          QStringLiteral("not json")})
        EXPECT_TRUE(NextSteps::renderStepsCard(fallback).contains(
            QStringLiteral("<li>Browse output in the <b>Files</b> tab.</li>")));
}

} // namespace
