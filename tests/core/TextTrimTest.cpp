/*
 * Compares the trims for blanks, for spaces and tabs, for a given set of characters and for a rule
 * with Qt's own trimmed(). The main difference is where each one stops: at a line break, at a
 * no-break space or at the first other character. The all-blank checks are held to the same
 * distinctions.
 */
#include "core/TextBlanks.h"
#include "core/TextTrim.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The trims differ in what they take away; each keeps what the others drop.
TEST(TextTrimTest, each_trim_takes_only_its_own_characters)
{
    // The outermost characters are a no-break space and an em space, so the trim for plain spaces
    // and tabs stops at once and returns the text unchanged, while the blanks trim runs on to the
    // line breaks.
    const QString mixed = u"\u00A0\t \n x \n \t\u2003"_qs;
    const struct
    {
        const char *name;
        QString trimmed;
        QString expected;
    } rows[] = {
        {"blanks: tabs and space separators, not line breaks", TextBlanks::trimmed(mixed), u"\n x \n"_qs},
        {"spaces and tabs only", TextBlanks::trimmedSpacesAndTabs(mixed), mixed},
        {"spaces and tabs inside other blanks", TextBlanks::trimmedSpacesAndTabs(u" \t\u00A0x\u00A0\t "_qs),
         u"\u00A0x\u00A0"_qs},
        {"Qt's own takes line breaks too", mixed.trimmed(), u"x"_qs},
        {"a set of characters", TextTrim::trimmedOf(u"./a/./b./"_qs, u"./"), u"a/./b"_qs},
        {"quotes, repeated", TextTrim::trimmedOf(u"\"'x'\"'"_qs, u"\"'"), u"x"_qs},
        {"nothing left", TextTrim::trimmedOf(u"////"_qs, u"/"), QString()},
        {"a rule", TextTrim::trimmed(u"\n\nx\n"_qs, [](QChar c) { return c == u'\n'; }), u"x"_qs},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.trimmed, row.expected);
    }
}

// Whether a text is all blanks follows the same two sets as the trims.
TEST(TextTrimTest, a_text_is_all_blank_by_the_same_sets)
{
    // An empty text counts as all blank, in both checks.
    EXPECT_TRUE(TextBlanks::isAllBlank(QString()));
    EXPECT_TRUE(TextBlanks::isAllBlank(u"\u00A0\t \u2003"_qs));
    EXPECT_FALSE(TextBlanks::isAllBlank(u" \n "_qs));
    EXPECT_FALSE(TextBlanks::isAllBlank(u" x "_qs));

    EXPECT_TRUE(TextBlanks::isAllSpacesAndTabs(QString()));
    EXPECT_TRUE(TextBlanks::isAllSpacesAndTabs(u" \t "_qs));
    EXPECT_FALSE(TextBlanks::isAllSpacesAndTabs(u" \u00A0 "_qs));
    EXPECT_FALSE(TextBlanks::isAllSpacesAndTabs(u"\n"_qs));
}

} // namespace
