/*
 * Turns sample agent replies into HTML cards and checks the markup that results. A table of whole
 * replies goes through renderAgentOutput, and each row names fragments that the page body must or
 * must not hold. Further tests compare the card with the chips parsed from the same reply, walk
 * the tags of a reply full of markup, and pin the rows built for single tool results. The last one
 * checks how the words after a code fence split into language and title.
 */
#include "runtime/CardPage.h"
#include "runtime/ReplyCard.h"
#include "runtime/SuggestedAction.h"
#include "support/QtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The reply body: what lies between the page's <body> and its height script.
QString bodyOf(const QString &page)
{
    // The 6 is the length of "<body>", so start is the first character after the tag. The search
    // for the script begins there too, so a raw script tag let through from a reply would cut the
    // body short and make later checks on it fail.
    const qsizetype start = page.indexOf(QStringLiteral("<body>")) + 6;
    return page.mid(start, page.indexOf(QStringLiteral("<script>"), start) - start);
}

// One reply and what its card must show. Fragments are matched as plain substrings of the body, so
// a long fragment pins the order and nesting of neighbouring elements as well as their text.
struct ReplyRow
{
    // Also becomes the gtest case name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    const char *reply;
    std::vector<const char *> contains;
    // Text that must not reach the body at all, such as a marker that should have been consumed.
    std::vector<const char *> absent;
};

// Rows print by name (their padding bytes are never set).
void PrintTo(const ReplyRow &row, std::ostream *os)
{
    *os << row.name;
}

// Empty, as it only supplies GetParam. The plain tests below share its name, but the Samples
// prefix puts these cases in a suite of their own; gtest does not allow one suite to mix fixture
// classes.
class RenderAgentOutput : public ::testing::TestWithParam<ReplyRow>
{
};

TEST_P(RenderAgentOutput, BuildsTheReplyCard)
{
    const ReplyRow row = GetParam();
    const QString page = ReplyCard::renderAgentOutput(QString::fromUtf8(row.reply));
    const QString body = bodyOf(page);

    EXPECT_TRUE(page.startsWith(QStringLiteral("<!doctype html>")));
    // The page has one script of its own, the height script, so a second one could only have come
    // from the reply.
    EXPECT_EQ(page.count(QStringLiteral("<script>")), 1);
    // The Next steps box is there for every row, even one with no output. Only its content varies:
    // buttons from an actions line, buttons from prose steps, or fixed tips.
    EXPECT_TRUE(
        body.contains(QStringLiteral("<!--vantle:nochrome--><div class='steps'><div class='hd'>Next steps</div>")));
    for (const char *fragment : row.contains)
        EXPECT_TRUE(body.contains(QString::fromUtf8(fragment))) << fragment << "\n-- in --\n" << body.toStdString();
    for (const char *fragment : row.absent)
        EXPECT_FALSE(body.contains(QString::fromUtf8(fragment))) << fragment << "\n-- in --\n" << body.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RenderAgentOutput,
    ::testing::Values(
        ReplyRow{"prose_and_status_lines",
                 "I looked around.\n\n  → reading files\n✓ tests pass\n✗ lint failed\nAll & done <ok>",
                 {"<p>I looked around.</p><div class='act'>→ reading files</div><div class='ok'>✓ tests pass</div>"
                  "<div class='err'>✗ lint failed</div><p>All &amp; done &lt;ok&gt;</p>",
                  "<li>Browse output in the <b>Files</b> tab.</li>"},
                 {"<p></p>"}},
        ReplyRow{"tool_rows_grouped_and_split_by_blank_line",
                 "Working\n@@TOOL@@ {\"name\":\"write_file\",\"path\":\"a.txt\",\"ok\":true,\"result\":\"wrote 3 "
                 "bytes\\nmore\"}\n"
                 "  @@TOOL@@{\"name\":\"read_file\",\"path\":\"b.txt\"}\n\n@@TOOL@@ not json\nAfter",
                 {"<p>Working</p>\n<div class='tools'><div class='tool'><span class='tico'>📄</span><span "
                  "class='ttl'>Wrote a.txt</span>"
                  "<span class='tsub'>wrote 3 bytes</span></div><div class='tool'><span class='tico'>📖</span><span "
                  "class='ttl'>Read b.txt</span></div></div>\n"
                  "<div class='tools'><div class='tool'><span class='tico'>🔧</span><span "
                  "class='ttl'>tool</span></div></div>\n<p>After</p>"},
                 {"@@TOOL@@"}},
        ReplyRow{"code_blocks_with_titles_and_markers_inside_stay_code",
                 "Here:\n```py title=\"main.py\"\nprint(1 < 2)\n@@TOOL@@ {\"name\":\"x\"}\n@@ACTIONS@@ {}\n```\n```js "
                 "web/app.js\n```\n```\nopen",
                 {"<p>Here:</p>\n<details class='cw' open>\n  <summary class='cwh'><span class='lang'>main.py</span>  "
                  "<span class='meta'>3 lines · tap to collapse</span></summary>\n  <pre class='code'>print(1 &lt; 2)\n"
                  "@@TOOL@@ {\"name\":\"x\"}\n@@ACTIONS@@ {}</pre>\n</details>",
                  "<span class='lang'>web/app.js</span>  <span class='meta'>1 lines",
                  "<span class='lang'>code</span>  <span class='meta'>1 lines · tap to collapse</span></summary>\n  "
                  "<pre class='code'>open</pre>",
                  "Open the <b>Preview</b> tab"},
                 {"class='tool'", "vantle://act"}},
        ReplyRow{"feeling_and_speech_lines_removed",
                 "@@FEEL@@ happy nod\nHello\n   @@SAY@@ Hello there\nBye",
                 {"<p>Hello</p><p>Bye</p>"},
                 {"@@FEEL@@", "@@SAY@@", "happy", "Hello there"}},
        ReplyRow{"nothing_but_markers_gives_no_output",
                 "@@FEEL@@ calm\n@@SAY@@ hi\n",
                 {"<p class='dim'>(no output)</p>", "<li>Open the <b>Preview</b> tab to view generated HTML.</li>"},
                 {}},
        ReplyRow{"prose_next_steps_become_fill_buttons",
                 "Built it.\n\n## Next steps\n1. Run the tests\n2) Ship the release, and I'll tag it\n- Done\nThanks!",
                 {"<p>Built it.</p>", "href='vantle://fill?text=agent%20Run%20the%20tests'",
                  "<span class='step-kw'>agent</span> Ship the release</a>"},
                 {"Thanks!", "Next steps</p>", "Browse output"}},
        ReplyRow{
            "last_actions_line_makes_the_buttons",
            "Ok\n@@ACTIONS@@ {\"actions\":[{\"id\":\"a\",\"label\":\"First\",\"kind\":\"prompt\"}]}\n"
            "@@ACTIONS@@ {\"actions\":[{\"id\":\"b\",\"label\":\"Second\",\"kind\":\"tool\",\"tool\":\"run\"}]}\n## "
            "Next steps\n- Run the tests",
            {"<p>Ok</p>", "<span class='act-main'>Second</span><span class='act-kw'>run</span>"},
            {"First", "@@ACTIONS@@", "vantle://fill"}},
        ReplyRow{"bad_actions_payload_gives_tips_not_prose_steps",
                 "Ok\n@@ACTIONS@@ {\"actions\":[{\"id\":\"a\"}]}\n## Next steps\n- Run the tests",
                 {"<li>Browse output in the <b>Files</b> tab.</li>"},
                 {"Run the tests", "@@ACTIONS@@"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Two readers of one text choose differently: the chip parser takes the first actions line and the
// card takes the last. Changing either choice alone breaks this test.
TEST(RenderAgentOutput, ChipsComeFromTheFirstActionsLineAndTheCardFromTheLast)
{
    const QString reply
        = QStringLiteral("@@ACTIONS@@ {\"actions\":[{\"id\":\"a\",\"label\":\"First\",\"kind\":\"prompt\"}]}\n"
                         "@@ACTIONS@@ {\"actions\":[{\"id\":\"b\",\"label\":\"Second\",\"kind\":\"prompt\"}]}");

    const QList<SuggestedAction> chips = SuggestedActions::parseSuggestedActions(reply);
    const QString card = ReplyCard::renderAgentOutput(reply);

    // An assertion that stops the test, because first() on an empty list is not allowed.
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips.first().label, QStringLiteral("First"));
    // The angle brackets tie the match to an element's whole text.
    EXPECT_TRUE(card.contains(QStringLiteral(">Second<")));
    EXPECT_FALSE(card.contains(QStringLiteral(">First<")));
}

// Markup goes in at each place where reply text reaches the card: prose, a tool's name, path and
// result, a code block's title line and content, and a prose next step. The finished body is then
// walked tag by tag against a short list of permitted forms.
TEST(RenderAgentOutput, AnAttackerShapedReplyProducesNoLiveMarkup)
{
    const QString reply = QStringLiteral(
        "<script>alert('x')</script> <img src=x onerror=\"alert(1)\"> <a href='javascript:alert(1)'>x</a>\n"
        "@@TOOL@@ {\"name\":\"<b "
        "onmouseover=alert(1)>\",\"ok\":false,\"result\":\"</div><script>bad()</script>\",\"path\":\"'><svg "
        "onload=x>\"}\n"
        "```\"><script>evil()</script> title='\"><iframe>\n</pre></details><script>x()</script>\n```\n"
        "## Next steps\n- Open javascript:alert('x') and \"<script>y()</script>\" now\n");

    const QString body = bodyOf(ReplyCard::renderAgentOutput(reply));

    // Every tag in the body is one the card builders write, with only class,
    // open and href attributes, and every link stays on the app's own scheme.
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z!][A-Za-z0-9-]*)([^>]*)>"));
    // Applied to what follows the tag name, which is empty for a closing tag. The tag pattern
    // stops at the first '>', so a value such as href='x>y' arrives here as href='x, with its
    // quote still open, and does not match.
    static const QRegularExpression attributes(QStringLiteral("^(\\s+(class|href)='[^'<>\"]*'|\\s+open)*$"));
    static const QStringList allowed{"p", "div", "span", "details", "summary", "pre", "ul", "li", "a", "b", "code"};
    for (auto it = tag.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The tag pattern accepts '!' as a first letter, so it also finds HTML comments. This
        // marker is the one comment permitted; any other falls through and fails the name check.
        if (match.captured(0) == QLatin1String(NoChromeMarker))
            continue;
        // Group 2 leaves out the slash, so opening and closing tags meet the same list.
        EXPECT_TRUE(allowed.contains(match.captured(2))) << match.captured(0).toStdString();
        EXPECT_TRUE(attributes.match(match.captured(3)).hasMatch()) << match.captured(0).toStdString();
        const qsizetype href = match.captured(3).indexOf(QStringLiteral("href='"));
        if (href >= 0) {
            // The 6 skips href=' so that the comparison starts at the address itself.
            EXPECT_TRUE(match.captured(3).mid(href + 6).startsWith(QStringLiteral("vantle://")))
                << match.captured(0).toStdString();
        }
    }
    // Shows that the text was escaped and kept, since a card that dropped it would also pass the
    // tag walk. Single quotes in running text stay as they are.
    EXPECT_TRUE(body.contains(QStringLiteral("&lt;script&gt;alert('x')&lt;/script&gt;")));
}

// The limit is 120 characters as a reader sees them, not UTF-16 code units. An ellipsis is added
// only when something was cut.
TEST(ToolResultCard, CutsTheDetailAtWholeCharacters)
{
    const QString accented = QStringLiteral("e\u0301"); // e and a combining acute accent
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD"); // an emoji with a skin tone
    // Three emoji held together by zero-width joiners: eight code units that count as one
    // character.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case
    {
        QString detail;
        QString shown;
    };
    // With 119 letters before it, the family is character 120 and stays whole while "tail" is
    // replaced by the ellipsis. A cut at 120 code units would instead split the surrogate pair of
    // its first emoji. In the last case the thumb is also character 120 and nothing follows, so no
    // ellipsis appears.
    const Case cases[] = {
        {accented.repeated(120), accented.repeated(120)}, // 240 code units, 120 characters: whole
        {accented.repeated(121), accented.repeated(120) + QStringLiteral("…")},
        {thumb.repeated(130), thumb.repeated(120) + QStringLiteral("…")},
        {QString(119, u'x') + family + QStringLiteral("tail"), QString(119, u'x') + family + QStringLiteral("…")},
        {QString(119, u'x') + thumb, QString(119, u'x') + thumb},
    };
    for (const Case &c : cases) {
        const QJsonObject tool{{QStringLiteral("name"), QStringLiteral("read_file")},
                               {QStringLiteral("result"), c.detail}};
        // Serialising through QJsonDocument takes care of the JSON quoting, so the details can
        // hold any text.
        const QString row
            = ReplyCard::renderToolResultCard(QString::fromUtf8(QJsonDocument(tool).toJson(QJsonDocument::Compact)));
        // The closing tag in the expected text proves that nothing follows the cut.
        EXPECT_TRUE(row.contains(QStringLiteral("<span class='tsub'>") + c.shown + QStringLiteral("</span>")))
            << row.toStdString();
    }
}

// Title, icon and detail depend on the tool's name, on ok and on which fields are present with the
// right type.
TEST(ToolResultCard, FollowsTheTitleAndDetailTable)
{
    // A failed tool changes its icon and title, and its trimmed result moves out of the row into a
    // block of its own.
    EXPECT_EQ(
        ReplyCard::renderToolResultCard(
            QStringLiteral("{\"name\":\"write_file\",\"ok\":false,\"result\":\" disk full \\n\"}")),
        QStringLiteral(
            "<div class='tool err'><span class='tico'>⚠️</span><span class='ttl'>Couldn't write file</span></div>"
            "<div class='tres'>disk full</div>"));
    // Only the first result line counts: "next" is dropped, and the 300 letters are then cut to
    // 120 plus the ellipsis.
    const QString longLine(300, u'x');
    EXPECT_EQ(ReplyCard::renderToolResultCard(
                  QStringLiteral("{\"name\":\"read_file\",\"path\":\"a.txt\",\"result\":\"%1\\nnext\"}").arg(longLine)),
              QStringLiteral(
                  "<div class='tool'><span class='tico'>📖</span><span class='ttl'>Read a.txt</span><span class='tsub'>")
                  + QString(120, u'x') + QStringLiteral("…</span></div>"));
    EXPECT_TRUE(ReplyCard::renderToolResultCard(QStringLiteral("{\"name\":\"list_files\",\"subdir\":\"src\"}"))
                    .contains(QStringLiteral("📂</span><span class='ttl'>Listed files · src</span></div>")));
    // For this tool the note is the detail and the result "r" is not shown.
    EXPECT_TRUE(ReplyCard::renderToolResultCard(
                    QStringLiteral("{\"name\":\"remember\",\"note\":\"likes tea\",\"result\":\"r\"}"))
                    .contains(QStringLiteral(
                        "🧠</span><span class='ttl'>Remembered</span><span class='tsub'>likes tea</span>")));
    // A path of the wrong type counts as missing, so the title falls back to the word "file".
    EXPECT_TRUE(ReplyCard::renderToolResultCard(QStringLiteral("{\"name\":\"str_replace\",\"ok\":false,\"path\":7}"))
                    .contains(QStringLiteral("⚠️</span><span class='ttl'>Couldn't edit file</span></div>")));
    // A name without a title of its own is shown as it stands, followed by "failed".
    EXPECT_TRUE(ReplyCard::renderToolResultCard(QStringLiteral("{\"name\":\"build\",\"ok\":false}"))
                    .contains(QStringLiteral("<span class='ttl'>build failed</span></div>")));
    // Valid JSON that is not an object gives the same generic row as text that is not JSON.
    EXPECT_TRUE(ReplyCard::renderToolResultCard(QStringLiteral("[1,2]"))
                    .contains(QStringLiteral("🔧</span><span class='ttl'>tool</span></div>")));
}

// The first word is the language unless it is already a title= setting. A title= setting beats a
// bare file name, its key may be in either case, and its quotes are optional: "sh x.sh Title=y.sh"
// gives y.sh. Without one, the first of two file names is taken.
TEST(CodeBlockTitle, ReadsLanguageAndTitle)
{
    struct Row
    {
        const char *info;
        const char *language;
        const char *title;
    };
    for (const Row &row : {Row{"py title=\"main.py\"", "py", "main.py"}, Row{"js web/app.js", "js", "web/app.js"},
                           Row{"", "", ""}, Row{"title='a.c'", "", "a.c"}, Row{"sh x.sh Title=y.sh", "sh", "y.sh"},
                           Row{"c a.c b.c", "c", "a.c"}, Row{"py title=\"\"", "py", ""}}) {
        const ReplyCard::CodeTitle title = ReplyCard::codeBlockTitle(QString::fromUtf8(row.info));
        EXPECT_EQ(title.language, QString::fromUtf8(row.language)) << row.info;
        EXPECT_EQ(title.title, QString::fromUtf8(row.title)) << row.info;
    }
}

} // namespace
