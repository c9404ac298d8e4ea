/*
 * Pins down the text that Markdown becomes, by comparing strings without a web view. blockHTML
 * escapes the source and builds the fragment; restoreAllowedTags then turns a fixed set of escaped
 * tags back into real ones for cells; cellPage and documentPage wrap the fragment with the theme
 * and styles. The file tests cover the way in: readUtf8File has to reject bytes that are not valid
 * UTF-8, and readMarkdownFile has to refuse paths that could block or lead out of the project.
 * That last test sets a current project root and resets it when done.
 */
#include "project/ProjectStore.h"
#include "render/MarkdownHTML.h"
#include "render/MarkdownStyle.h"
#include "support/HostileProject.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The views point into string literals, which live as long as the program, so the cases copy
// nothing. The name is what a failure prints.
struct ConversionCase
{
    const char *name;
    QStringView markdown;
    QStringView html;
};

// The comparison is exact, newlines included: a block ends with one newline, and text without
// blocks gives an empty string. A change to the converter that moves a single character shows up
// here under the name of its case.
TEST(MarkdownHTML, converts_the_supported_subset_exactly)
{
    // Some results depend on the converter's order of work. An address ends at the first closing
    // parenthesis, so "alert(1))" leaves one behind as text. Brackets inside an image's address
    // become &#91; and &#93;, so that the link step can't find a link there. A list closes when
    // the kind of marker changes, and an item's own number is dropped: "3. b" is a plain item.
    // Schemes are compared without regard to case, and a data address is accepted for an image but
    // not for a link.
    const ConversionCase cases[] = {
        {"empty text", u"", u""},
        {"blank lines only", u"\n  \n\t\n", u""},
        {"two lines make one paragraph with a hard break", u"one\ntwo", u"<p>one<br>two</p>\n"},
        {"a blank line makes two paragraphs", u"one\n\ntwo", u"<p>one</p>\n<p>two</p>\n"},
        {"closing hashes stay part of the heading", u"## Two ##", u"<h2>Two ##</h2>\n"},
        {"heading levels one to six", u"# a\n###### f", u"<h1>a</h1>\n<h6>f</h6>\n"},
        {"seven hashes are text", u"####### x", u"<p>####### x</p>\n"},
        {"hash then letter is text", u"#tag", u"<p>#tag</p>\n"},
        {"hashes alone are text", u"###", u"<p>###</p>\n"},
        {"hash then tab is text", u"#\tx", u"<p>#\tx</p>\n"},
        {"unicode space and tab are trimmed", u"\u00a0 # x\t", u"<h1>x</h1>\n"},
        {"bullet then number gives two lists", u"- a\n3. b", u"<ul>\n<li>a</li>\n</ul>\n<ol>\n<li>b</li>\n</ol>\n"},
        {"all bullet markers and indentation share one list", u"- a\n  * b\n+ c",
         u"<ul>\n<li>a</li>\n<li>b</li>\n<li>c</li>\n</ul>\n"},
        {"text after an item ends the list", u"- a\ntext", u"<ul>\n<li>a</li>\n</ul>\n<p>text</p>\n"},
        {"paragraph before an item is flushed", u"text\n1. a", u"<p>text</p>\n<ol>\n<li>a</li>\n</ol>\n"},
        {"unicode numerals number an item", u"\u0663. a", u"<ol>\n<li>a</li>\n</ol>\n"},
        {"not ordered items", u"1.\n\n1.5 x\n\n1) x\n\na. x", u"<p>1.</p>\n<p>1.5 x</p>\n<p>1) x</p>\n<p>a. x</p>\n"},
        {"fence drops its language and escapes", u"```swift\nif a < b && c && d\n```",
         u"<pre><code>if a &lt; b &amp;&amp; c &amp;&amp; d\n</code></pre>\n"},
        {"fence keeps indentation and inline marks", u"```\n  *x* `y`\n```", u"<pre><code>  *x* `y`\n</code></pre>\n"},
        {"fence on the last line is an empty block", u"text\n```", u"<p>text</p>\n<pre><code></code></pre>\n"},
        {"unclosed fence runs to the end", u"```\n  a\n\n- b", u"<pre><code>  a\n\n- b\n</code></pre>\n"},
        {"four hyphens are text", u"----", u"<p>----</p>\n"},
        {"rules are trimmed first", u"  ---  \n***\n___", u"<hr>\n<hr>\n<hr>\n"},
        {"each quote line is its own quote", u"> a\n>  b", u"<blockquote>a</blockquote>\n<blockquote>b</blockquote>\n"},
        {"nested quote marker is text", u"> > a", u"<blockquote>&gt; a</blockquote>\n"},
        {"image before link", u"![alt](i.png) [t](u)", u"<p><img alt=\"alt\" src=\"i.png\"> <a href=\"u\">t</a></p>\n"},
        {"image without alternative text", u"![](i.png)", u"<p><img alt=\"\" src=\"i.png\"></p>\n"},
        {"address with a space is no link", u"[a](b c)", u"<p>[a](b c)</p>\n"},
        {"ampersand in an address", u"[a](x?a=1&b=2)", u"<p><a href=\"x?a=1&amp;b=2\">a</a></p>\n"},
        {"identifier underscores stay", u"snake_case_name", u"<p>snake_case_name</p>\n"},
        {"underscore emphasis between spaces", u"a _word_ b", u"<p>a <em>word</em> b</p>\n"},
        {"asterisk emphasis inside words", u"un*believ*able", u"<p>un<em>believ</em>able</p>\n"},
        {"strong in both forms and strike", u"**a** __b__ ~~c~~",
         u"<p><strong>a</strong> <strong>b</strong> <del>c</del></p>\n"},
        {"three asterisks are emphasis around strong", u"***x***", u"<p><em><strong>x</strong></em></p>\n"},
        {"code spans are not protected", u"`a *b* c`", u"<p><code>a <em>b</em> c</code></p>\n"},
        {"html shows as text", u"<span style=\"color:red\">x</span> <script>y</script>",
         u"<p>&lt;span style=\"color:red\"&gt;x&lt;/span&gt; &lt;script&gt;y&lt;/script&gt;</p>\n"},
        {"crlf line ends", u"# T\r\n\r\n---\r\n```\r\ncode\r\n```\r\na\r\nb\r\n",
         u"<h1>T</h1>\n<hr>\n<pre><code>code\n</code></pre>\n<p>a<br>b</p>\n"},
        // Attributes built from the text cannot be left by a quote.
        {"quote in a link address", u"[x](a\"onmouseover=\"alert(1))",
         u"<p><a href=\"a&quot;onmouseover=&quot;alert(1\">x</a>)</p>\n"},
        {"quotes in an image", u"![a\"b](c\"onerror=\"d)",
         u"<p><img alt=\"a&quot;b\" src=\"c&quot;onerror=&quot;d\"></p>\n"},
        {"a link cannot start inside an image's address", u"![a]([b](c\"x)y)",
         u"<p><img alt=\"a\" src=\"&#91;b&#93;(c&quot;x\">y)</p>\n"},
        // Script and inline-document addresses stay text.
        {"script link", u"[x](javascript:alert(1))", u"<p>[x](javascript:alert(1))</p>\n"},
        {"script link in capitals", u"[x](JavaScript:alert)", u"<p>[x](JavaScript:alert)</p>\n"},
        {"script link behind a control character", u"[x](\x01javascript:alert)", u"<p>[x](\x01javascript:alert)</p>\n"},
        {"vbscript link", u"[x](VBScript:msgbox)", u"<p>[x](VBScript:msgbox)</p>\n"},
        {"data link", u"[x](data:text/html,hi)", u"<p>[x](data:text/html,hi)</p>\n"},
        {"data image link is still a data link", u"[x](data:image/png;base64,AA)",
         u"<p>[x](data:image/png;base64,AA)</p>\n"},
        {"script image", u"![x](javascript:alert)", u"<p>![x](javascript:alert)</p>\n"},
        {"data document image", u"![x](data:text/html,hi)", u"<p>![x](data:text/html,hi)</p>\n"},
        {"data image", u"![x](DATA:image/png;base64,AA)", u"<p><img alt=\"x\" src=\"DATA:image/png;base64,AA\"></p>\n"},
        {"ordinary schemes", u"[m](mailto:a@b.c) [h](https://x.org/a_b_)",
         u"<p><a href=\"mailto:a@b.c\">m</a> <a href=\"https://x.org/a_b_\">h</a></p>\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkdownHTML::blockHTML(c.markdown.toString()), c.html.toString()) << c.name;
}

TEST(MarkdownHTML, restores_only_the_toolbar_tags_in_a_cell)
{
    // Mixes tags that are to come back with near misses: an align value outside the set, a span
    // with a class instead of a style, and a script.
    const QString markdown
        = QStringLiteral("<span style=\"color:#d1342f\">red</span> <b>b</b><br/><br>\n\n"
                         "<div align=\"center\">\n\nmid\n\n</div>\n\n"
                         "<div align=\"middle\">x</div> <span class=\"c\">y</span> <script>alert(1)</script> "
                         "<font color=\"red\">f</font><sup>1</sup><sub>2</sub><i>i</i><u>u</u>");
    // The order matters: conversion first escapes every tag, then the restoring step brings back
    // the ones it recognises. What it doesn't recognise needs no handling, as it is already text.
    const QString restored = MarkdownStyle::restoreAllowedTags(MarkdownHTML::blockHTML(markdown));
    // Tags are matched one by one and not in pairs, so a closing div or span comes back even where
    // its opening tag stayed text. The aligned div stands inside a paragraph because the converter
    // saw it as a line of plain text between blank lines.
    EXPECT_EQ(restored, QStringLiteral(
                            "<p><span style=\"color:#d1342f\">red</span> <b>b</b><br/><br></p>\n"
                            "<p><div align=\"center\"></p>\n<p>mid</p>\n<p></div></p>\n"
                            "<p>&lt;div align=\"middle\"&gt;x</div> &lt;span class=\"c\"&gt;y</span> "
                            "&lt;script&gt;alert(1)&lt;/script&gt; <font color=\"red\">f</font><sup>1</sup><sub>2</sub>"
                            "<i>i</i><u>u</u></p>\n"));

    const QString page = MarkdownHTML::cellPage(markdown, QStringLiteral(":root { --fg: red; }"));
    // The cell page has to hold the very same fragment, so both routes share one result. The
    // document page skips the restoring step, and its span stays escaped.
    EXPECT_TRUE(page.contains(restored));
    EXPECT_FALSE(MarkdownHTML::documentPage(markdown, {}).contains(QLatin1String("<span style")));
}

TEST(MarkdownHTML, pages_carry_head_theme_style_fragment_and_end)
{
    const QString theme = QStringLiteral(":root { --bg: #000000; }");
    // Both pages begin with this head, which stops inside the open style element: the theme's
    // rules must follow directly, before the page's own.
    const QString head = QStringLiteral("<!doctype html><html><head>\n<meta name=\"viewport\" "
                                        "content=\"width=device-width,initial-scale=1\">\n<style>\n  ");

    const QString document = MarkdownHTML::documentPage(QStringLiteral("# T"), theme);
    EXPECT_TRUE(document.startsWith(head + theme));
    // The heading brings its own newline and the page adds another, hence the two before the
    // closing body tag.
    EXPECT_TRUE(document.endsWith(QStringLiteral("</style></head><body>\n<h1>T</h1>\n\n</body></html>")));
    EXPECT_TRUE(document.contains(QLatin1String("h2 { font-size:1.4em; border-bottom:1px solid #222;")));

    // With no text the fragment is empty, which leaves just the page's own two newlines between
    // the body tag and the script.
    const QString cell = MarkdownHTML::cellPage(QString(), theme);
    EXPECT_TRUE(cell.startsWith(head + theme));
    EXPECT_TRUE(cell.contains(QLatin1String("background:transparent;")));
    // The script reports the height on load and again whenever the body changes size, which is how
    // a cell follows its content. The handler's name has to match the one the cell listens to; the
    // optional chaining makes the script do nothing where there is no such handler.
    EXPECT_TRUE(cell.endsWith(QStringLiteral(
        "</style></head><body>\n\n<script>\n  function report() {\n    "
        "window.webkit?.messageHandlers?.mdheight?.postMessage(\n      document.body.scrollHeight);\n  }\n  "
        "window.addEventListener('load', report);\n  new ResizeObserver(report).observe(document.body);\n"
        "</script>\n</body></html>")));
}

TEST(MarkdownHTML, reads_files_strictly_as_utf8)
{
    vantle::test::TempProject project;
    // Written as raw bytes, so that the line ends and the broken sequences reach the disk exactly
    // as given.
    project.write(QStringLiteral("crlf.md"), "# Title\r\n\r\n- a\r\n- b\r\n\r\n```\r\nx\r\n```\r\n");
    project.write(QStringLiteral("bom.md"), "\xEF\xBB\xBFhello \xE2\x82\xAC");
    // In UTF-8 the byte E9 opens a sequence of three bytes, but here the file ends after it, as a
    // Latin-1 text can.
    project.write(QStringLiteral("latin1.md"), "caf\xE9");
    // The euro sign takes three bytes, E2 82 AC; this file stops after the second.
    project.write(QStringLiteral("cut.md"), "euro \xE2\x82");
    project.write(QStringLiteral("empty.md"), "");

    const auto crlf = MarkdownHTML::readUtf8File(project.filePath(QStringLiteral("crlf.md")));
    ASSERT_TRUE(crlf);
    EXPECT_EQ(MarkdownHTML::blockHTML(*crlf),
              QStringLiteral("<h1>Title</h1>\n<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n<pre><code>x\n</code></pre>\n"));
    // The byte order mark is not part of the text: the result starts at "hello".
    EXPECT_EQ(MarkdownHTML::readUtf8File(project.filePath(QStringLiteral("bom.md"))), QStringLiteral("hello \u20ac"));
    // An empty file is a successful read of an empty text. A failed read holds no value and would
    // not compare equal here, so the two stay apart.
    EXPECT_EQ(MarkdownHTML::readUtf8File(project.filePath(QStringLiteral("empty.md"))), QString());
    EXPECT_FALSE(MarkdownHTML::readUtf8File(project.filePath(QStringLiteral("latin1.md"))));
    EXPECT_FALSE(MarkdownHTML::readUtf8File(project.filePath(QStringLiteral("cut.md"))));
    // A missing file and a folder give no value either, just like bytes that can't be decoded.
    EXPECT_FALSE(MarkdownHTML::readUtf8File(project.filePath(QStringLiteral("missing.md"))));
    EXPECT_FALSE(MarkdownHTML::readUtf8File(project.path()));
}

} // namespace

// Opening a FIFO for reading normally waits until someone writes to it, so such a file could hang
// the reader. That is why a refusal alone is not enough and has to come within a time limit.
TEST(MarkdownHTML, a_planted_fifo_device_outside_link_folder_or_huge_file_is_refused_at_once)
{
    vantle::test::TempProject project;
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(QStringLiteral("secret.md")));
    // The 8 is the length of "# secret". Closing the file afterwards makes sure the contents are
    // on disk before a link is made to it, so an empty result below can't come from an empty
    // target.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly) && outside.write("# secret") == 8);
    outside.close();
    vantle::test::TestProjectStore projectStore;
    projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    vantle::test::HostileProject hostile(project.path());
    const QStringList planted = hostile.plantUnopenable(QStringLiteral("md"), outside.fileName());
    // One entry for each kind in the test's name; a kind that could not be planted would otherwise
    // go untested unnoticed.
    ASSERT_EQ(planted.size(), 5);

    for (const QString &name : planted) {
        ProjectFileReader::TextResult read;
        // Starts out as a successful read, so the refusal checked below has to come from the
        // reader and not from a default value.
        read.outcome = ProjectFileReader::Outcome::Read;
        EXPECT_TRUE(hostile.returnsWithin(20000, [&] { read = MarkdownHTML::readMarkdownFile(project.filePath(name)); }))
            << name.toStdString();
        // Besides the outcome, the text must be empty, so that nothing of a refused file gets
        // through, not even a first part of it.
        EXPECT_FALSE(read.ok()) << name.toStdString();
        EXPECT_TRUE(read.text.isEmpty()) << name.toStdString();
    }
    // The huge file is refused for its size in particular, an outcome of its own that callers can
    // tell from the others.
    EXPECT_EQ(MarkdownHTML::readMarkdownFile(project.filePath(QStringLiteral("huge.md"))).outcome,
              ProjectFileReader::Outcome::TooLarge);
    resetProjectRootForTesting();
}
