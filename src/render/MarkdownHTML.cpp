/*
 * Turns a small markdown subset into HTML fragments and wraps them in complete pages. blockHTML
 * feeds the lines one by one to a BlockState, which gathers paragraph lines, list items or fenced
 * code and writes finished blocks to its output; inlineHTML handles the text inside them, except
 * in fences. Text is escaped before markup is added, so tags typed in the source show as text, and
 * cellPage alone brings a few back afterwards. The pages are plain concatenation: a shared head,
 * the theme's CSS, a style sheet that closes the head, the fragment and an ending.
 */
#include "render/MarkdownHTML.h"

#include "core/HtmlEntities.h"
#include "core/TextBlanks.h"
#include "render/MarkdownStyle.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>

namespace {

// "\s" in the address patterns must mean Unicode white space.
QRegularExpression inlinePattern(const char *pattern)
{
    return QRegularExpression(QLatin1String(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

// Scripts or inline documents in an address would run in the page.
bool isRefusedAddress(const QString &address, bool image)
{
    // What a browser ignores in front of a scheme: C0 controls and space.
    qsizetype start = 0;
    while (start < address.size() && address.at(start).unicode() <= 0x20)
        ++start;
    const QStringView scheme = QStringView(address).mid(start);
    if (scheme.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)
        || scheme.startsWith(QLatin1String("vbscript:"), Qt::CaseInsensitive))
        return true;
    if (!scheme.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return false;
    // Only an image may carry its data inline: "data:image/png" passes for an image, while the
    // same address in a link, or "data:text/html" in either, is refused.
    return !(image && scheme.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive));
}

// A quoted attribute value. An image's values also hide their square
// brackets, so that the link step cannot take part of the tag for a link.
QString attributeValue(QString value, bool hideBrackets)
{
    // Only the quote is replaced here because the text was escaped earlier: escaping ampersands
    // again would turn "&amp;" into "&amp;amp;".
    value.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    if (hideBrackets) {
        value.replace(QLatin1Char('['), QLatin1String("&#91;"));
        value.replace(QLatin1Char(']'), QLatin1String("&#93;"));
    }
    return value;
}

QString imageTag(const QRegularExpressionMatch &match)
{
    return QStringLiteral("<img alt=\"") + attributeValue(match.captured(1), true) + QStringLiteral("\" src=\"")
           + attributeValue(match.captured(2), true) + QStringLiteral("\">");
}

QString linkTag(const QRegularExpressionMatch &match)
{
    // The label goes in as it stands: it is escaped already and may hold finished markup, such as
    // the image tag the earlier step made inside "[![a](u)](v)".
    return QStringLiteral("<a href=\"") + attributeValue(match.captured(2), false) + QStringLiteral("\">")
           + match.captured(1) + QStringLiteral("</a>");
}

// Every match left to right, like QString::replace, but a match whose
// address is refused is kept as it was written.
QString replaceAddressed(const QString &text, const QRegularExpression &pattern, bool image)
{
    if (!pattern.isValid())
        return text;
    QString result;
    qsizetype copied = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        // A refused image is met again by the link step, which sees its bracketed part and refuses
        // at least every address refused for an image.
        if (isRefusedAddress(match.captured(2), image))
            result += match.captured(0);
        else
            result += image ? imageTag(match) : linkTag(match);
        copied = match.capturedEnd();
    }
    result += QStringView(text).mid(copied);
    return result;
}

void replaceEvery(QString &text, const QRegularExpression &pattern, const QString &replacement)
{
    if (pattern.isValid())
        text.replace(pattern, replacement);
}

enum class OpenList { none, ul, ol };

// What is carried from line to line. At most one of the pending paragraph, the open list and the
// fence is in use at a time: each is started only after the others are closed, which keeps the
// output in source order.
struct BlockState
{
    QString output;
    QStringList paragraph;
    bool inFence = false;
    QString fence;
    OpenList list = OpenList::none;

    void closeList()
    {
        if (list == OpenList::none)
            return;
        output += list == OpenList::ul ? QLatin1String("</ul>\n") : QLatin1String("</ol>\n");
        list = OpenList::none;
    }

    void closeBlocks()
    {
        MarkdownHTML::flushParagraph(paragraph, output);
        closeList();
    }

    void emitFence()
    {
        // Fenced text is escaped but skips the inline pass, so stars and brackets in code stay as
        // typed.
        output += QStringLiteral("<pre><code>") + MarkdownHTML::escaped(fence) + QStringLiteral("</code></pre>\n");
        fence.clear();
        inFence = false;
    }

    void addItem(OpenList kind, const QString &text)
    {
        MarkdownHTML::flushParagraph(paragraph, output);
        // Neighbouring items of one kind share a list; "- a" followed by "1. b" closes the ul
        // before opening the ol.
        if (list != kind) {
            closeList();
            output += kind == OpenList::ul ? QLatin1String("<ul>\n") : QLatin1String("<ol>\n");
            list = kind;
        }
        output += QStringLiteral("<li>") + MarkdownHTML::inlineHTML(text) + QStringLiteral("</li>\n");
    }

    void take(const QString &line);
};

// Handles one line by the first rule that fits, so the order of the tests matters: the fence comes
// first because nothing else is markup inside one, and paragraph text is what remains. The tests
// use the trimmed line, so an indented item or heading counts like one at the margin.
void BlockState::take(const QString &line)
{
    const QString trimmedLine = MarkdownHTML::trimmed(line);
    // Any line starting with three backticks toggles the fence; the rest of that line, such as a
    // language name, is dropped.
    if (trimmedLine.startsWith(QLatin1String("```"))) {
        if (inFence) {
            emitFence();
        } else {
            closeBlocks();
            inFence = true;
        }
        return;
    }
    if (inFence) {
        // The untrimmed line is kept, since indentation matters in code.
        fence += line + QLatin1Char('\n');
        return;
    }
    if (trimmedLine.isEmpty()) {
        closeBlocks();
        return;
    }
    if (const auto heading = MarkdownHTML::headingLevel(trimmedLine)) {
        closeBlocks();
        const QString level = QString::number(heading->level);
        output += QStringLiteral("<h") + level + QLatin1Char('>') + MarkdownHTML::inlineHTML(heading->text)
                  + QStringLiteral("</h") + level + QStringLiteral(">\n");
        return;
    }
    if (trimmedLine == QLatin1String("---") || trimmedLine == QLatin1String("***")
        || trimmedLine == QLatin1String("___")) {
        closeBlocks();
        output += QLatin1String("<hr>\n");
        return;
    }
    if (trimmedLine.startsWith(QLatin1Char('>'))) {
        closeBlocks();
        output += QStringLiteral("<blockquote>") + MarkdownHTML::inlineHTML(MarkdownHTML::trimmed(trimmedLine.mid(1)))
                  + QStringLiteral("</blockquote>\n");
        return;
    }
    // Each marker is two characters with its space. A lone "-" has had any trailing space trimmed,
    // so it matches none and becomes paragraph text.
    for (const char *marker : {"- ", "* ", "+ "}) {
        if (trimmedLine.startsWith(QLatin1String(marker))) {
            addItem(OpenList::ul, trimmedLine.mid(2));
            return;
        }
    }
    if (const auto item = MarkdownHTML::orderedItem(trimmedLine)) {
        addItem(OpenList::ol, *item);
        return;
    }
    // Text right after an item ends the list; it does not continue the item.
    closeList();
    paragraph.append(trimmedLine);
}

} // namespace

QString MarkdownHTML::blockHTML(const QString &markdown)
{
    // Without this, lines of a CRLF file end in "\r": no line is blank and
    // no rule or fence is recognised.
    QString text = markdown;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    BlockState state;
    for (const QString &line : text.split(QLatin1Char('\n')))
        state.take(line);
    // A fence left open runs to the end of the text and is still written out.
    if (state.inFence)
        state.emitFence();
    state.closeBlocks();
    return state.output;
}

QString MarkdownHTML::inlineHTML(const QString &text)
{
    static const QRegularExpression code = inlinePattern("`([^`]+)`");
    static const QRegularExpression image = inlinePattern(R"(!\[([^\]]*)\]\(([^)\s]+)\))");
    static const QRegularExpression link = inlinePattern(R"(\[([^\]]+)\]\(([^)\s]+)\))");
    static const QRegularExpression strongStars = inlinePattern(R"(\*\*([^*]+)\*\*)");
    static const QRegularExpression strongUnderscores = inlinePattern("__([^_]+)__");
    static const QRegularExpression emphasisStars = inlinePattern(R"(\*([^*]+)\*)");
    // The lookarounds want no ASCII letter or digit just outside the underscores: "_a_" is
    // emphasised, "snake_case_name" stays as it is.
    static const QRegularExpression emphasisUnderscores = inlinePattern("(?<![A-Za-z0-9])_([^_]+)_(?![A-Za-z0-9])");
    static const QRegularExpression strike = inlinePattern("~~([^~]+)~~");

    // The order is part of the result: code is not protected from the later
    // steps, images go before links, strong before emphasis.
    QString html = escaped(text);
    replaceEvery(html, code, QStringLiteral("<code>\\1</code>"));
    html = replaceAddressed(html, image, true);
    html = replaceAddressed(html, link, false);
    // With emphasis first, "**a**" would match as "*a*" between two stray stars and never become
    // strong.
    replaceEvery(html, strongStars, QStringLiteral("<strong>\\1</strong>"));
    replaceEvery(html, strongUnderscores, QStringLiteral("<strong>\\1</strong>"));
    replaceEvery(html, emphasisStars, QStringLiteral("<em>\\1</em>"));
    replaceEvery(html, emphasisUnderscores, QStringLiteral("<em>\\1</em>"));
    replaceEvery(html, strike, QStringLiteral("<del>\\1</del>"));
    return html;
}

void MarkdownHTML::flushParagraph(QStringList &pending, QString &output)
{
    if (pending.isEmpty())
        return;
    QStringList lines;
    lines.reserve(pending.size());
    // Each line gets its own inline pass, so a "**" opened on one line cannot close on the next.
    for (const QString &line : std::as_const(pending))
        lines.append(inlineHTML(line));
    output += QStringLiteral("<p>") + lines.join(QLatin1String("<br>")) + QStringLiteral("</p>\n");
    pending.clear();
}

std::optional<MarkdownHTML::Heading> MarkdownHTML::headingLevel(const QString &trimmedLine)
{
    qsizetype hashes = 0;
    while (hashes < trimmedLine.size() && trimmedLine.at(hashes) == QLatin1Char('#'))
        ++hashes;
    // The size test guards the at() after it. "## Title" has two hashes and its text from index 3;
    // "#Title", a lone "#" and seven hashes are no heading.
    if (hashes < 1 || hashes > 6 || trimmedLine.size() <= hashes || trimmedLine.at(hashes) != QLatin1Char(' '))
        return std::nullopt;
    return Heading{int(hashes), trimmedLine.mid(hashes + 1)};
}

std::optional<QString> MarkdownHTML::orderedItem(const QString &trimmedLine)
{
    const qsizetype point = trimmedLine.indexOf(QLatin1Char('.'));
    // Only the first point counts: "12. text" has it at 2 and its text from 4, while "3.14 x"
    // fails on the "1" after it. A missing or leading point fails the first test.
    if (point <= 0 || point + 1 >= trimmedLine.size() || trimmedLine.at(point + 1) != QLatin1Char(' '))
        return std::nullopt;
    // By code point: numerals outside the basic plane count too.
    for (const char32_t c : QStringView(trimmedLine).left(point).toUcs4()) {
        // isNumber takes every numeric category, not just decimal digits, so "½. x" is an item
        // too.
        if (!QChar::isNumber(c))
            return std::nullopt;
    }
    return trimmedLine.mid(point + 2);
}

QString MarkdownHTML::trimmed(const QString &line)
{
    return TextBlanks::trimmed(line);
}

QString MarkdownHTML::escaped(const QString &text)
{
    return HtmlEntities::escaped(text);
}

namespace {
// Ends inside an open style element: the theme's CSS must follow, then one of the sheets below,
// which closes the style and the head and opens the body.
const auto PageHead = QLatin1String("<!doctype html><html><head>\n"
                                    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
                                    "<style>\n  ");

// The variables used here are left to the theme's block to define. The "pre code" rule undoes the
// inline code look, so a fenced block is not boxed twice.
const auto DocumentStyle = QLatin1String(R"CSS(
  ::-webkit-scrollbar { width:8px; height:8px; }
  ::-webkit-scrollbar-thumb { background:var(--border); border-radius:4px; }
  ::-webkit-scrollbar-track { background:transparent; }
  * { box-sizing:border-box; }
  body { margin:0; padding:16px; background:var(--bg); color:var(--fg); font:16px/1.6 -apple-system,system-ui,sans-serif; -webkit-text-size-adjust:100%; word-wrap:break-word; }
  h1,h2,h3,h4 { color:var(--fg); line-height:1.25; margin:1.2em 0 .5em; }
  h1 { font-size:1.7em; border-bottom:1px solid var(--border); padding-bottom:.3em; }
  h2 { font-size:1.4em; border-bottom:1px solid #222; padding-bottom:.25em; }
  h3 { font-size:1.2em; }
  h4 { font-size:1.05em; }
  p { margin:.6em 0; }
  a { color:var(--info); }
  code { font-family:var(--mono); font-size:.88em; background:var(--surface); padding:.15em .4em; border-radius:5px; color:var(--accent); }
  pre { background:var(--surface); border:1px solid var(--border); border-radius:10px; padding:12px; overflow:auto; }
  pre code { background:none; padding:0; color:var(--fg); }
  blockquote { margin:.6em 0; padding:.2em .9em; border-left:3px solid var(--accent); color:var(--dim); background:var(--surface); border-radius:0 8px 8px 0; }
  ul,ol { margin:.5em 0; padding-left:1.5em; }
  li { margin:.25em 0; }
  hr { border:0; border-top:1px solid var(--border); margin:1.4em 0; }
  img { max-width:100%; border-radius:8px; }
</style></head><body>
)CSS");

// For a page inside a notebook cell: the body is transparent so that whatever lies behind shows
// through, and the text size comes from a variable instead of the document sheet's fixed 16
// pixels.
const auto CellStyle = QLatin1String(R"CSS(
  * { box-sizing:border-box; }
  body { margin:0; padding:10px 12px; background:transparent; color:var(--fg); font-family:-apple-system,system-ui,sans-serif; font-size:var(--fs-prose); line-height:1.5; -webkit-text-size-adjust:100%; }
  h1 { font-size:1.6em; }
  h2 { font-size:1.35em; }
  h3 { font-size:1.15em; }
  h1,h2,h3,h4 { margin:.6em 0 .35em; line-height:1.25; }
  p { margin:.5em 0; }
  a { color:var(--info); }
  ul,ol { margin:.4em 0; padding-left:1.4em; }
  blockquote { margin:.5em 0; padding:.2em .8em; border-left:3px solid var(--accent); color:var(--dim); }
  code { font-family:var(--mono); background:var(--surface); padding:.12em .35em; border-radius:5px; font-size:.9em; }
  pre { background:var(--surface); padding:10px; border-radius:8px; overflow:auto; }
  img { max-width:100%; }
</style></head><body>
)CSS");

// Reports the body height after loading and again when the body's size changes, for instance when
// a narrower page wraps more lines. The script stands at the end of the body because it needs
// document.body at once; the "?." chain makes it do nothing where the message handler is absent.
const auto CellEnd = QLatin1String("\n<script>\n"
                                   "  function report() {\n"
                                   "    window.webkit?.messageHandlers?.mdheight?.postMessage(\n"
                                   "      document.body.scrollHeight);\n"
                                   "  }\n"
                                   "  window.addEventListener('load', report);\n"
                                   "  new ResizeObserver(report).observe(document.body);\n"
                                   "</script>\n"
                                   "</body></html>");
} // namespace

QString MarkdownHTML::documentPage(const QString &markdown, const QString &themeCSSBlock)
{
    return PageHead + themeCSSBlock + DocumentStyle + blockHTML(markdown) + QLatin1String("\n</body></html>");
}

QString MarkdownHTML::cellPage(const QString &markdown, const QString &themeCSSBlock)
{
    // Tags are restored on the fragment alone and after conversion: any earlier, escaping would
    // turn them back into text.
    return PageHead + themeCSSBlock + CellStyle + MarkdownStyle::restoreAllowedTags(blockHTML(markdown)) + CellEnd;
}

ProjectFileReader::TextResult MarkdownHTML::readMarkdownFile(const QString &path)
{
    return ProjectFileReader::forOpening(ProjectFileReader::Kind::Markdown, path).readText(path);
}

std::optional<QString> MarkdownHTML::readUtf8File(const QString &path)
{
    ProjectFileReader::TextResult read = readMarkdownFile(path);
    if (!read.ok())
        return std::nullopt;
    return std::move(read.text);
}
