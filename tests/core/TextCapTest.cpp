/*
 * Checks two ways of making text smaller: tightening its blank lines and cutting it to a length
 * limit. Tightening also turns other line separators into plain newlines, and text made of blanks
 * alone comes out empty.
 */
#include "core/TextCap.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCapTest, blank_lines_around_a_text_go_and_runs_inside_become_one)
{
    // Outer trimming takes the first line's indent, while later lines keep theirs; a line holding
    // just spaces or tabs counts as blank.
    const struct
    {
        QString text;
        QString tightened;
    } cases[] = {
        {QStringLiteral("Proceed?"), QStringLiteral("Proceed?")},
        {QStringLiteral("\n\n\n  Proceed?  \n\n"), QStringLiteral("Proceed?")},
        {QStringLiteral("One\nTwo"), QStringLiteral("One\nTwo")},
        {QStringLiteral("One\n\nTwo"), QStringLiteral("One\n\nTwo")},
        {QStringLiteral("One\n \t\n\n\nTwo"), QStringLiteral("One\n\nTwo")},
        {QStringLiteral("One\r\nTwo\r\n\r\n\r\nThree"), QStringLiteral("One\nTwo\n\nThree")},
        {QString::fromUtf16(u"\u2028\u2029\v\fOne\u2028\u2028\u2028Two\u0085"), QStringLiteral("One\n\nTwo")},
        {QStringLiteral("  indented\n    more"), QStringLiteral("indented\n    more")},
        {QStringLiteral("\n \n\t"), QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextCap::blankLinesTightened(c.text), c.tightened) << c.text.toStdString();
}

TEST(TextCapTest, a_cut_keeps_whole_characters)
{
    EXPECT_EQ(TextCap::left(QStringLiteral("short"), 10), QStringLiteral("short"));
    EXPECT_EQ(TextCap::left(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    // An emoji is two UTF-16 units: a cut between them takes neither.
    const QString emoji = QString::fromUtf16(u"ab\U0001F600cd");
    // The emoji fills units 3 and 4: a limit of 3 falls inside it and yields two units, a limit of
    // 4 takes it whole.
    EXPECT_EQ(TextCap::left(emoji, 3), QStringLiteral("ab"));
    EXPECT_EQ(TextCap::left(emoji, 4), QString::fromUtf16(u"ab\U0001F600"));
    // The ellipsis counts towards the limit, so 4 leaves three letters; a text of exactly 4 needs
    // no cut.
    EXPECT_EQ(TextCap::leftWithEllipsis(QStringLiteral("abcdef"), 4), QString::fromUtf16(u"abc\u2026"));
    EXPECT_EQ(TextCap::leftWithEllipsis(QStringLiteral("abcd"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(TextCap::leftWithEllipsis(QString(5'000'000, u'x'), 500).size(), 500);
}

} // namespace
