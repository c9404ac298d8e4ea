/*
 * Checks the pages that show a command with its output, and the way back from HTML to plain text.
 * A command and its output go into commandCard, which escapes both and takes on the error look
 * exactly when commandCardShowsError reports one; plainTextFromHTML then turns such a page into
 * readable text. The tables pair inputs with exact results, so a change in the wording rules or in
 * the order of replacements fails a row.
 */
#include "runtime/CardPage.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(CardPage, escapes_ampersand_first_and_leaves_quotes)
{
    // The input's own "&lt;" has to come out as "&amp;lt;". If "&" were replaced after "<", the
    // "&lt;" just made from "<" would be escaped a second time.
    EXPECT_EQ(escapeHTML(u"a < b && \"c\" > 'd' &lt;"_qs), u"a &lt; b &amp;&amp; \"c\" &gt; 'd' &amp;lt;"_qs);
}

TEST(CardPage, command_card_error_look_follows_the_output_wording)
{
    struct Case
    {
        QString command;
        QString output;
        bool error;
    };
    // For gh, "gh pr: error:" counts while a bare "pr: error:" does not. Letter case matters: the
    // command "Git" does not match output that begins with "git:".
    const Case cases[] = {
        {u"git"_qs, u"git: not a repository"_qs, true},
        {u"git"_qs, u"fatal: not a repository"_qs, false},
        {u"ls"_qs, u"ls: x: something"_qs, true},
        {u"echo"_qs, u"cat: a: No such file or directory"_qs, true},
        {u"pip"_qs, u"python3: interpreter exited"_qs, true},
        {u"gh"_qs, u"gh pr: error: no remote"_qs, true},
        {u"gh"_qs, u"pr: error: no remote"_qs, false},
        {u"gh"_qs, u"gh repo: no GitHub token set"_qs, true},
        {u"echo"_qs, u"hello"_qs, false},
        {u"Git"_qs, u"git: x"_qs, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(commandCardShowsError(c.command, c.output), c.error) << c.output.toStdString();
        const QString page = commandCard(c.command, c.output);
        // The whole opening tag is searched for, because the stylesheet names .body.err on pages
        // without an error too.
        EXPECT_EQ(page.contains(u"<pre class=\"body err\">"_qs), c.error) << c.output.toStdString();
    }
}

TEST(CardPage, command_card_is_a_whole_page_with_escaped_text)
{
    const QString page = commandCard(u"cat <x>"_qs, u"a < b & c \"q\""_qs);
    EXPECT_TRUE(page.startsWith(u"<!doctype html><html><head><meta name=\"viewport\" "
                                "content=\"width=device-width,initial-scale=1\">\n<style>\n    :root {"_qs));
    EXPECT_TRUE(page.contains(u"<div class=\"hd\">$ cat &lt;x&gt;</div>"_qs));
    EXPECT_TRUE(page.contains(u"<pre class=\"body\">a &lt; b &amp; c \"q\"</pre>"_qs));
    EXPECT_TRUE(page.contains(u".body.err { color:var(--err); }"_qs));
    EXPECT_TRUE(page.endsWith(u"</body></html>"_qs));
    EXPECT_FALSE(page.contains(u"<script"_qs));
}

TEST(CardPage, plain_text_of_a_page)
{
    struct Case
    {
        QString html;
        QString text;
    };
    // In the row of empty paragraphs, three closing tags stand between a and b; they give three
    // line feeds, which are then cut to two.
    const Case cases[] = {
        // Entities are decoded once, "&amp;" last.
        {u"&amp;lt;b&amp;gt;"_qs, u"&lt;b&gt;"_qs},
        {u"&amp;amp;"_qs, u"&amp;"_qs},
        {u"<div>x &lt;y&gt; &quot;q&quot; &#39;s&#39;&nbsp;!</div>"_qs, u"x <y> \"q\" 's' !"_qs},
        // An escaped element is the card's text, not markup.
        {u"&lt;script&gt;run()&lt;/script&gt;"_qs, u"<script>run()</script>"_qs},
        // Head, style and script contents go, in any letter case.
        {u"<html><head><title>T</title><style>p{}</style></head><body><p>a</p><p>b</p>"
         "<script>alert(1)</script></body></html>"_qs,
         u"a\nb"_qs},
        {u"<p>keep</p><SCRIPT type='x'>alert('x')</SCRIPT ><Style>p{}</Style >"_qs, u"keep"_qs},
        {u"<HEAD><TITLE>t</TITLE></HEAD>body"_qs, u"body"_qs},
        // ... also when the element is never closed.
        {u"<p>keep</p><script>never closed</p>"_qs, u"keep"_qs},
        {u"<p>keep</p><style>p { color: red }"_qs, u"keep"_qs},
        {u"<head><title>open"_qs, QString()},
        // Only those elements: a header is content.
        {u"<header>top</header><p>rest</p>"_qs, u"toprest"_qs},
        // Line-ending tags break lines; three or more breaks become two.
        {u"a<br>b<br/>c<br />d</li>e</tr>f"_qs, u"a\nb\nc\nd\ne\nf"_qs},
        {u"<p>a</p><p></p><p></p><p>b</p>"_qs, u"a\n\nb"_qs},
        {u"a<br><br>b"_qs, u"a\n\nb"_qs},
        {u"a\n\n\n\n\nb"_qs, u"a\n\nb"_qs},
        // Other tags go; the ends are trimmed.
        {u"  plain <b>text</b>\n"_qs, u"plain text"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(plainTextFromHTML(c.html), c.text) << c.html.toStdString();

    // A command card reads as its header and its output.
    const QString text = plainTextFromHTML(commandCard(u"ls"_qs, u"a.txt\nb.txt"_qs));
    // Only the two ends are pinned, so the spacing between header and output is free to change.
    EXPECT_TRUE(text.startsWith(u"$ ls"_qs)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u"a.txt\nb.txt"_qs)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"--bg"_qs));
}
