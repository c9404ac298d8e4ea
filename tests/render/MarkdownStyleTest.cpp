/*
 * Checks how a Markdown style changes a text and where it leaves the selection. The first test
 * turns marked strings into text and selection, runs each table row through
 * `MarkdownStyle::insert` and compares the whole result with the marked expectation. The second
 * test writes its positions as plain numbers, so that counting by user-perceived characters is
 * pinned down without the marking helper, and covers `lineRange` as well.
 */
#include "core/Graphemes.h"
#include "render/MarkdownStyle.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Texts with the selection marked: "«" where it starts, "»" where it ends.
MarkdownStyle::Edit marked(const QString &text)
{
    // Both marks must be there, the opening one first, since their positions are used without a
    // check.
    const qsizetype open = text.indexOf(u'«');
    const qsizetype close = text.indexOf(u'»');
    QString plain = text;
    // The closing mark goes first: removing the opening one would shift everything behind it and
    // make `close` wrong.
    plain.remove(close, 1).remove(open, 1);
    const qsizetype start = graphemeCount(plain.left(open));
    // The range is start and length in graphemes. `close - 1` allows for the opening mark already
    // removed: in "a «b»" the marks are at 2 and 4, the plain text is "a b", and the range becomes
    // {2, 3 - 2} = {2, 1}.
    return {plain, {start, graphemeCount(plain.left(close - 1)) - start}};
}

struct StyleCase
{
    // Printed when the row fails, as all rows share one expectation.
    const char *name;
    MarkdownStyle style;
    const char *before;
    const char *after;
};

TEST(MarkdownStyle, insert_applies_every_style_around_the_selection)
{
    const QString serif = QStringLiteral("Georgia, 'Times New Roman', serif");
    // Inline styles leave the inner text selected, so a placeholder can be typed over at once.
    // Line styles (align, heading, lists, quote) work on whole lines and select all they changed,
    // prefixes included. An empty font, size or colour changes nothing and inserts no placeholder.
    const StyleCase cases[] = {
        {"bold a word", MarkdownStyle::bold(), "Hello «world»", "Hello **«world»**"},
        {"bold placeholder", MarkdownStyle::bold(), "Hello «»", "Hello **«bold text»**"},
        {"bold twice wraps twice", MarkdownStyle::bold(), "**«b»**", "****«b»****"},
        {"italic a word", MarkdownStyle::italic(), "a «b»", "a *«b»*"},
        {"italic placeholder", MarkdownStyle::italic(), "«»", "*«italic text»*"},
        {"strike a word", MarkdownStyle::strike(), "«gone»", "~~«gone»~~"},
        {"strike placeholder", MarkdownStyle::strike(), "x«»", "x~~«struck out»~~"},
        {"code a word", MarkdownStyle::code(), "run «ls» now", "run `«ls»` now"},
        {"code placeholder", MarkdownStyle::code(), "«»", "`«code»`"},
        {"link a word", MarkdownStyle::link(), "see «docs»", "see [«docs»](https://)"},
        {"link placeholder", MarkdownStyle::link(), "see «»", "see [«link text»](https://)"},
        {"font", MarkdownStyle::font(serif), "a «word»",
         "a <span style=\"font-family:Georgia, 'Times New Roman', serif\">«word»</span>"},
        {"default font", MarkdownStyle::font({}), "a «word»", "a «word»"},
        {"size placeholder", MarkdownStyle::size(QStringLiteral("1.25em")), "«»",
         "<span style=\"font-size:1.25em\">«text»</span>"},
        {"default size", MarkdownStyle::size({}), "x«»", "x«»"},
        {"colour", MarkdownStyle::color(QStringLiteral("#d1342f")), "a «word»",
         "a <span style=\"color:#d1342f\">«word»</span>"},
        {"default colour", MarkdownStyle::color({}), "a «word» b", "a «word» b"},
        {"align the line of the insertion point", MarkdownStyle::align(QStringLiteral("center")), "a\nmid«»dle\nb",
         "a\n«<div align=\"center\">\n\nmiddle\n\n</div>»\nb"},
        {"align placeholder", MarkdownStyle::align(QStringLiteral("left")), "«»",
         "«<div align=\"left\">\n\ntext\n\n</div>»"},
        {"heading already there", MarkdownStyle::heading(2), "## «x»", "«## x»"},
        {"heading of another level", MarkdownStyle::heading(2), "«# x»", "«## # x»"},
        {"heading on an empty text", MarkdownStyle::heading(1), "«»", "«# »"},
        {"heading over two lines", MarkdownStyle::heading(3), "«a\nb»", "«### a\n### b»"},
        {"bullets with an empty line inside", MarkdownStyle::bulletList(), "«a\n\nc»", "«- a\n- \n- c»"},
        {"bullet on an empty text", MarkdownStyle::bulletList(), "«»", "«- »"},
        {"numbers with an empty line inside", MarkdownStyle::numberList(), "«a\n\nc»", "«1. a\n2. \n3. c»"},
        {"numbers ignore numbers already there", MarkdownStyle::numberList(), "«3. x»", "«1. 3. x»"},
        {"number on an empty text", MarkdownStyle::numberList(), "«»", "«1. »"},
        {"quote the line of the insertion point", MarkdownStyle::quote(), "x\nsay «»it", "x\n«> say it»"},
        {"quote keeps quoted lines", MarkdownStyle::quote(), "«> a\nb»", "«> a\n> b»"},
        {"selection ending after a line feed takes the next line", MarkdownStyle::bulletList(), "«one\n»two\nthree",
         "«- one\n- two»\nthree"},
        {"emoji before the selection", MarkdownStyle::bold(), "hi \U0001F44D\U0001F3FD «there»",
         "hi \U0001F44D\U0001F3FD **«there»**"},
        {"an emoji of several people is one character", MarkdownStyle::italic(),
         "«\U0001F468\u200D\U0001F469\u200D\U0001F467» x", "*«\U0001F468\u200D\U0001F469\u200D\U0001F467»* x"},
        {"a combining accent stays with its letter", MarkdownStyle::code(), "«e\u0301»t", "`«e\u0301»`t"},
        {"list on a line with an emoji", MarkdownStyle::bulletList(), "👍«» ok", "«- 👍 ok»"},
    };
    for (const auto &c : cases) {
        const MarkdownStyle::Edit before = marked(QString::fromUtf8(c.before));
        // Text and selection are compared together, so a row with the right text but a misplaced
        // selection fails too.
        EXPECT_EQ(MarkdownStyle::insert(before.text, before.selection, c.style), marked(QString::fromUtf8(c.after)))
            << c.name;
    }
}

TEST(MarkdownStyle, positions_count_user_perceived_characters)
{
    // Four code points of the emoji are one character.
    const QString text = QStringLiteral("hi \U0001F44D\U0001F3FD there");
    // "hi ", the emoji and a space make five characters, so the word starts at 5, though its QChar
    // index is 8. The two asterisks put before it move it to 7.
    const MarkdownStyle::Edit edit = MarkdownStyle::insert(text, {5, 5}, MarkdownStyle::bold());
    EXPECT_EQ(edit.text, QStringLiteral("hi \U0001F44D\U0001F3FD **there**"));
    EXPECT_EQ(edit.selection, (MarkdownStyle::Range{7, 5}));
    // A selection past the end is cut to the text.
    EXPECT_EQ(MarkdownStyle::insert(QStringLiteral("ab"), {5, 3}, MarkdownStyle::code()),
              (MarkdownStyle::Edit{QStringLiteral("ab`code`"), {3, 4}}));
    // The emoji counts once, which gives 1 + 1 + 3 = 5; the line feed is not part of the range.
    EXPECT_EQ(MarkdownStyle::lineRange(QStringLiteral("👍 one\ntwo"), {1, 0}), (MarkdownStyle::Range{0, 5}));
    // A selection of four ends just behind the line feed, which already touches the second line: 3
    // + 1 + 3 = 7.
    EXPECT_EQ(MarkdownStyle::lineRange(QStringLiteral("one\ntwo"), {0, 4}), (MarkdownStyle::Range{0, 7}));
}

} // namespace
