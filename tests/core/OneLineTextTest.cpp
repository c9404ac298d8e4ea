/*
 * Checks how text is made fit for a single line: line breaks, control characters and invisible
 * marks turn into written escapes, while printable non-ASCII such as ü and ✓ stays as it is. A
 * second test covers shortening to a character limit.
 */
#include "core/OneLineText.h"

#include <gtest/gtest.h>

namespace {

TEST(OneLineTextTest, breaks_controls_and_invisible_marks_are_written_out)
{
    const struct
    {
        QString text;
        QString escaped;
    } cases[] = {
        {QStringLiteral("plain text, ünïcode ✓"), QStringLiteral("plain text, ünïcode ✓")},
        {QStringLiteral("a\nb\r\nc\td"), QStringLiteral("a\\nb\\r\\nc\\td")},
        {QStringLiteral("bell\x07 esc\x1b[2J"), QStringLiteral("bell\\u{0007} esc\\u{001B}[2J")},
        {QString::fromUtf16(u"abc\u202Egpj.exe"), QStringLiteral("abc\\u{202E}gpj.exe")},
        {QString::fromUtf16(u"zero\u200Bwidth"), QStringLiteral("zero\\u{200B}width")},
        {QString::fromUtf16(u"line\u2028para\u2029"), QStringLiteral("line\\u{2028}para\\u{2029}")},
        {QString::fromUtf16(u"del\u007F next\u0085"), QStringLiteral("del\\u{007F} next\\u{0085}")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OneLineText::escaped(c.text), c.escaped) << c.text.toStdString();
}

TEST(OneLineTextTest, a_long_text_keeps_its_ends_and_loses_its_middle)
{
    EXPECT_EQ(OneLineText::shown(QStringLiteral("short"), 10), QStringLiteral("short"));
    // The limit counts the ellipsis too: 7 leaves 6 letters, three from the front and three from
    // the end.
    EXPECT_EQ(OneLineText::shown(QStringLiteral("abcdefghijkl"), 7), QString::fromUtf16(u"abc\u2026jkl"));
    const QString flood = QStringLiteral("npx\n").repeated(5000);
    const QString shown = OneLineText::shown(flood, 120);
    EXPECT_EQ(shown.size(), 120);
    EXPECT_FALSE(shown.contains(u'\n'));
    // Characters beyond the basic plane are never split.
    const QString emoji = QString::fromUtf8("😀").repeated(50);
    const QString cut = OneLineText::shown(emoji, 9);
    // Length is counted in code points here, since an emoji takes two UTF-16 units; toUcs4 would
    // turn a split pair into U+FFFD.
    EXPECT_EQ(cut.toUcs4().size(), 9);
    EXPECT_FALSE(cut.toUcs4().contains(0xFFFD));
    EXPECT_TRUE(cut.isValidUtf16());
}

} // namespace
