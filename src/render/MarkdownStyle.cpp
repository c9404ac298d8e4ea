/*
 * Turns a formatting choice and a selection into a new text plus the range to select in it,
 * without touching a widget. The public functions convert the character range to UTF-16 offsets,
 * let a helper edit with those offsets, and convert the resulting selection back by measuring the
 * edited text. Inline styles go through one wrapping helper, while headings, lists, quotes and
 * alignment first widen the selection to whole lines. Separately, restoreAllowedTags rewrites a
 * fixed set of escaped tags in converted HTML. No state is kept between calls apart from its
 * compiled patterns.
 */
#include "render/MarkdownStyle.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace {

// The edits work on UTF-16 offsets; the interface counts characters. This
// maps between the two at the character boundaries of one text.
class CharacterBoundaries
{
public:
    // Collects the start offset of each grapheme plus the end of the text. An "e" with a combining
    // accent followed by "x" gives 0, 2, 3, which is two characters in three UTF-16 units.
    explicit CharacterBoundaries(const QString &text)
    {
        // The leading 0 is there even for empty text, so count() is then 0 and offset() still has
        // an element to read.
        m_offsets.append(0);
        if (text.isEmpty())
            return;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        while (finder.toNextBoundary() != -1)
            m_offsets.append(finder.position());
    }

    qsizetype count() const { return m_offsets.size() - 1; }
    // Clamping makes a position before the text map to 0 and one past it to the end of the text.
    qsizetype offset(qsizetype character) const { return m_offsets.at(std::clamp<qsizetype>(character, 0, count())); }
    // The character at or before `offset`.
    qsizetype character(qsizetype offset) const
    {
        // Finds the first boundary beyond `offset`; the entry before it is the character wanted.
        // With boundaries 0, 2, 3, offset 1 lies inside the first character and gives 0, while
        // offset 2 gives 1.
        const auto after = std::upper_bound(m_offsets.cbegin(), m_offsets.cend(), offset);
        return std::max<qsizetype>(0, (after - m_offsets.cbegin()) - 1);
    }

private:
    QList<qsizetype> m_offsets;
};

// A range of UTF-16 offsets.
struct Span
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// An edit still in UTF-16 offsets; `selection` indexes the new `text`, not the text that was
// edited.
struct SpanEdit
{
    QString text;
    Span selection;
};

Span toSpan(const QString &text, MarkdownStyle::Range range)
{
    const CharacterBoundaries boundaries(text);
    // The start is clamped first because it is the lower limit for the end, so a negative length
    // collapses to an empty span. For "abc", location 2 and length 5 give start 2 and end 3.
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, boundaries.count());
    const qsizetype end = std::clamp<qsizetype>(range.end(), start, boundaries.count());
    return {boundaries.offset(start), boundaries.offset(end)};
}

// `span` must index this same `text`. An offset inside a character moves back to that character's
// start.
MarkdownStyle::Range toRange(const QString &text, Span span)
{
    const CharacterBoundaries boundaries(text);
    const qsizetype start = boundaries.character(span.start);
    return {start, boundaries.character(span.end) - start};
}

MarkdownStyle::Edit toEdit(const SpanEdit &edit)
{
    // The selection is measured against the edited text, as inserted text has shifted the
    // boundaries of the old one.
    return {edit.text, toRange(edit.text, edit.selection)};
}

// Swaps the span for `replacement` and selects the whole replacement, so a line edit leaves the
// rewritten lines selected.
SpanEdit replacedSpan(const QString &text, Span span, const QString &replacement)
{
    return {text.left(span.start) + replacement + text.mid(span.end), {span.start, span.start + replacement.size()}};
}

// Wraps the selection (or the placeholder) and selects what is inside.
SpanEdit wrappedSpan(const QString &text, Span span, const QString &open, const QString &placeholder,
                     const QString &close)
{
    const QString selected = text.mid(span.start, span.end - span.start);
    const QString inner = selected.isEmpty() ? placeholder : selected;
    // Skips the opening marker. Wrapping "cat" in "a cat" (offsets 2 to 5) with a two-character
    // marker selects offsets 4 to 7, the same word without its markers.
    const qsizetype innerStart = span.start + open.size();
    return {text.left(span.start) + open + inner + close + text.mid(span.end), {innerStart, innerStart + inner.size()}};
}

// Widens the span to line starts and ends, leaving out the final line feed. In "ab\ncd\nef" an
// empty span at 4 becomes 3 to 5, the line "cd".
Span lineSpan(const QString &text, Span span)
{
    qsizetype start = span.start;
    while (start > 0 && text.at(start - 1) != QLatin1Char('\n'))
        --start;
    qsizetype end = span.end;
    while (end < text.size() && text.at(end) != QLatin1Char('\n'))
        ++end;
    return {start, end};
}

SpanEdit prefixedLines(const QString &text, Span span, const QString &prefix)
{
    const Span lines = lineSpan(text, span);
    const QString block = text.mid(lines.start, lines.end - lines.start);
    if (block.isEmpty())
        return replacedSpan(text, lines, prefix);
    QStringList rewritten = block.split(QLatin1Char('\n'));
    for (QString &line : rewritten) {
        // The test lets a partly prefixed block be completed without doubling: with "- ", the
        // lines "- a" and "b" become "- a" and "- b".
        if (!line.startsWith(prefix))
            line.prepend(prefix);
    }
    return replacedSpan(text, lines, rewritten.join(QLatin1Char('\n')));
}

SpanEdit numberedLines(const QString &text, Span span)
{
    const Span lines = lineSpan(text, span);
    const QString block = text.mid(lines.start, lines.end - lines.start);
    if (block.isEmpty())
        return replacedSpan(text, lines, QStringLiteral("1. "));
    QStringList rewritten = block.split(QLatin1Char('\n'));
    // The number comes from the line's place in the block, so blank lines are counted and numbered
    // too.
    for (qsizetype i = 0; i < rewritten.size(); ++i)
        rewritten[i].prepend(QString::number(i + 1) + QLatin1String(". "));
    return replacedSpan(text, lines, rewritten.join(QLatin1Char('\n')));
}

SpanEdit alignedLines(const QString &text, Span span, const QString &alignment)
{
    const Span lines = lineSpan(text, span);
    const QString block = text.mid(lines.start, lines.end - lines.start);
    // The blank lines matter: in CommonMark one ends the HTML block opened by the div tag, so what
    // lies between can still be read as markdown. The new selection takes in the div tags, unlike
    // that of an inline style.
    return replacedSpan(text, lines,
                        QStringLiteral("<div align=\"") + alignment + QStringLiteral("\">\n\n")
                            + (block.isEmpty() ? QStringLiteral("text") : block) + QStringLiteral("\n\n</div>"));
}

QString spanProperty(MarkdownStyle::Kind kind)
{
    // styledSpan asks for font, size and colour alone, so the default branch stands for colour.
    switch (kind) {
    case MarkdownStyle::Kind::font:
        return QStringLiteral("font-family:");
    case MarkdownStyle::Kind::size:
        return QStringLiteral("font-size:");
    default:
        return QStringLiteral("color:");
    }
}

SpanEdit styledSpan(const QString &text, Span span, const MarkdownStyle &style)
{
    using Kind = MarkdownStyle::Kind;
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a new kind; the return after the switch covers a value outside the enumeration.
    switch (style.kind()) {
    case Kind::bold:
        return wrappedSpan(text, span, QStringLiteral("**"), QStringLiteral("bold text"), QStringLiteral("**"));
    case Kind::italic:
        return wrappedSpan(text, span, QStringLiteral("*"), QStringLiteral("italic text"), QStringLiteral("*"));
    case Kind::strike:
        return wrappedSpan(text, span, QStringLiteral("~~"), QStringLiteral("struck out"), QStringLiteral("~~"));
    case Kind::code:
        return wrappedSpan(text, span, QStringLiteral("`"), QStringLiteral("code"), QStringLiteral("`"));
    case Kind::link:
        return wrappedSpan(text, span, QStringLiteral("["), QStringLiteral("link text"), QStringLiteral("](https://)"));
    case Kind::font:
    case Kind::size:
    case Kind::color:
        // The default value leaves everything as it is; it removes no span.
        if (style.value().isEmpty())
            return {text, span};
        return wrappedSpan(text, span,
                           QStringLiteral("<span style=\"") + spanProperty(style.kind()) + style.value()
                               + QStringLiteral("\">"),
                           QStringLiteral("text"), QStringLiteral("</span>"));
    case Kind::align:
        return alignedLines(text, span, style.value());
    case Kind::heading:
        // At least one "#" is written: level 0 gives "# " and level 2 gives "## ".
        return prefixedLines(text, span, QString(std::max(style.level(), 1), QLatin1Char('#')) + QLatin1Char(' '));
    case Kind::bulletList:
        return prefixedLines(text, span, QStringLiteral("- "));
    case Kind::quote:
        return prefixedLines(text, span, QStringLiteral("> "));
    case Kind::numberList:
        return numberedLines(text, span);
    }
    return {text, span};
}

} // namespace

MarkdownStyle::Edit MarkdownStyle::insert(const QString &text, Range selection, const MarkdownStyle &style)
{
    return toEdit(styledSpan(text, toSpan(text, selection), style));
}

MarkdownStyle::Range MarkdownStyle::lineRange(const QString &text, Range selection)
{
    // One text serves both conversions because nothing is edited here.
    return toRange(text, lineSpan(text, toSpan(text, selection)));
}

MarkdownStyle::Edit MarkdownStyle::prefixLines(const QString &text, Range selection, const QString &prefix)
{
    return toEdit(prefixedLines(text, toSpan(text, selection), prefix));
}

MarkdownStyle::Edit MarkdownStyle::numberLines(const QString &text, Range selection)
{
    return toEdit(numberedLines(text, toSpan(text, selection)));
}

QString MarkdownStyle::restoreAllowedTags(const QString &fragment)
{
    // Exact shapes only: any other attribute, or one written otherwise,
    // stays escaped.
    static const std::array<QRegularExpression, 17> allowed = {
        QRegularExpression(QStringLiteral("&lt;span style=\"[^\"]*\"&gt;")),
        QRegularExpression(QStringLiteral("&lt;div align=\"(left|center|right|justify)\"&gt;")),
        QRegularExpression(QStringLiteral("&lt;font color=\"[^\"]*\"&gt;")),
        QRegularExpression(QStringLiteral("&lt;/span&gt;")),
        QRegularExpression(QStringLiteral("&lt;/div&gt;")),
        QRegularExpression(QStringLiteral("&lt;/font&gt;")),
        QRegularExpression(QStringLiteral("&lt;b&gt;")),
        QRegularExpression(QStringLiteral("&lt;/b&gt;")),
        QRegularExpression(QStringLiteral("&lt;i&gt;")),
        QRegularExpression(QStringLiteral("&lt;/i&gt;")),
        QRegularExpression(QStringLiteral("&lt;u&gt;")),
        QRegularExpression(QStringLiteral("&lt;/u&gt;")),
        QRegularExpression(QStringLiteral("&lt;sup&gt;")),
        QRegularExpression(QStringLiteral("&lt;/sup&gt;")),
        QRegularExpression(QStringLiteral("&lt;sub&gt;")),
        QRegularExpression(QStringLiteral("&lt;/sub&gt;")),
        QRegularExpression(QStringLiteral("&lt;br ?/?&gt;")),
    };
    // Each pattern scans the result of the one before. The patterns with attributes expect plain
    // quote characters, so a tag whose quotes are written as entities stays escaped.
    QString text = fragment;
    for (const QRegularExpression &pattern : allowed) {
        if (!pattern.isValid())
            continue;
        // The result grows in a separate string because match offsets refer to `text`, which must
        // not change until the loop ends.
        QString rebuilt;
        qsizetype copied = 0;
        auto matches = pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            rebuilt += QStringView(text).mid(copied, match.capturedStart() - copied);
            QString tag = match.captured(0);
            tag.replace(QLatin1String("&lt;"), QLatin1String("<"));
            tag.replace(QLatin1String("&gt;"), QLatin1String(">"));
            rebuilt += tag;
            // Marks where the next unmatched stretch begins. An escaped b tag is 9 characters
            // long, so one found at offset 2 moves this to 11.
            copied = match.capturedEnd();
        }
        // Adds the tail after the last match; with no match `copied` is still 0 and the text
        // passes through whole.
        rebuilt += QStringView(text).mid(copied);
        text = rebuilt;
    }
    return text;
}
