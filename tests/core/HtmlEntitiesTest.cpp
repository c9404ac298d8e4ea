/*
 * Tests turning HTML character references into text and escaping text for HTML. Decoding makes a
 * single pass and leaves alone whatever is not a complete, known reference.
 */
#include "core/HtmlEntities.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A single pass means "&amp;lt;" becomes "&lt;" and stops there; a second one would turn it into
// an angle bracket the text never had. Zero, surrogates and values above 0x10FFFF stay as written.
TEST(HtmlEntitiesTest, decodes_each_reference_once_and_leaves_the_rest_as_written)
{
    const struct
    {
        const char *name;
        QString text;
        QString decoded;
    } rows[] = {
        {"the named six", u"&lt;b&gt; &quot;q&quot; &apos;a&apos; &amp; x&nbsp;y"_qs, u"<b> \"q\" 'a' & x y"_qs},
        {"decimal and hex", u"&#39;&#x27;&#X41;&#65;"_qs, u"''AA"_qs},
        {"a scalar beyond the basic plane", u"&#128512;&#x1F600;"_qs, u"\U0001F600\U0001F600"_qs},
        {"once: an escaped reference reads as a reference", u"&amp;lt;b&amp;gt; &amp;amp; &amp;quot;"_qs,
         u"&lt;b&gt; &amp; &quot;"_qs},
        {"unknown names", u"&copy; &LT; &ampx; &foo;"_qs, u"&copy; &LT; &ampx; &foo;"_qs},
        {"no semicolon", u"AT&T &amp &lt"_qs, u"AT&T &amp &lt"_qs},
        {"a bare ampersand before a reference", u"&&lt; a & b &gt;"_qs, u"&< a & b >"_qs},
        {"numbers that are no character", u"&#0; &#xD800; &#x110000; &#; &#x; &#-1; &# 9;"_qs,
         u"&#0; &#xD800; &#x110000; &#; &#x; &#-1; &# 9;"_qs},
        {"digits of other scripts", u"&#\u0663\u0669;"_qs, u"&#\u0663\u0669;"_qs},
        {"a semicolon far away", u"&amp is not; &lt;"_qs, u"&amp is not; <"_qs},
        {"empty", QString(), QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HtmlEntities::decoded(row.text), row.decoded);
    }
}

// The order matters: with brackets first, "<" would become "&lt;" and then "&amp;lt;". A reference
// already in the input is escaped like other text.
TEST(HtmlEntitiesTest, escapes_ampersands_first_then_angle_brackets_and_keeps_quote_marks)
{
    EXPECT_EQ(HtmlEntities::escaped(u"a < b && \"c\" > 'd' &lt;"_qs), u"a &lt; b &amp;&amp; \"c\" &gt; 'd' &amp;lt;"_qs);
    EXPECT_EQ(HtmlEntities::escaped(QString()), QString());
}

} // namespace
