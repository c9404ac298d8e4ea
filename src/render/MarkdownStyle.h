#pragma once

#include <QString>

// One formatting choice of the markdown toolbar, and the pure text edits
// that apply it to a selection. Inline styles wrap the selection in markdown
// markers; font, size and colour wrap it in a styled span; alignment wraps
// the touched lines in an aligned div; headings, lists and quotes rewrite
// the touched lines.
//
// Every position and length here counts user-perceived characters (grapheme
// clusters), so an emoji or an accented letter is one character and is
// never split.
class MarkdownStyle
{
public:
    enum class Kind {
        heading,
        font,
        size,
        color,
        align,
        bold,
        italic,
        strike,
        code,
        bulletList,
        numberList,
        quote,
        link
    };

    struct Range
    {
        qsizetype location = 0;
        qsizetype length = 0;

        qsizetype end() const { return location + length; }
        bool operator==(const Range &) const = default;
    };

    struct Edit
    {
        QString text;
        Range selection;

        bool operator==(const Edit &) const = default;
    };

    static MarkdownStyle heading(int level) { return {Kind::heading, level, {}}; }
    // An empty value stands for the default and changes nothing.
    static MarkdownStyle font(const QString &family) { return {Kind::font, 0, family}; }
    static MarkdownStyle size(const QString &fontSize) { return {Kind::size, 0, fontSize}; }
    static MarkdownStyle color(const QString &colour) { return {Kind::color, 0, colour}; }
    // "left", "center", "right" or "justify".
    static MarkdownStyle align(const QString &alignment) { return {Kind::align, 0, alignment}; }
    static MarkdownStyle bold() { return MarkdownStyle(Kind::bold); }
    static MarkdownStyle italic() { return MarkdownStyle(Kind::italic); }
    static MarkdownStyle strike() { return MarkdownStyle(Kind::strike); }
    static MarkdownStyle code() { return MarkdownStyle(Kind::code); }
    static MarkdownStyle bulletList() { return MarkdownStyle(Kind::bulletList); }
    static MarkdownStyle numberList() { return MarkdownStyle(Kind::numberList); }
    static MarkdownStyle quote() { return MarkdownStyle(Kind::quote); }
    static MarkdownStyle link() { return MarkdownStyle(Kind::link); }

    Kind kind() const { return m_kind; }
    int level() const { return m_level; }
    QString value() const { return m_value; }
    bool operator==(const MarkdownStyle &) const = default;

    // The text with the style applied around the selection, and what to
    // select in it. A selection reaching past the text is cut to the text.
    static Edit insert(const QString &text, Range selection, const MarkdownStyle &style);
    // The whole lines the selection touches; a selection that ends right
    // after a line feed takes in the following line.
    static Range lineRange(const QString &text, Range selection);
    // Puts `prefix` in front of every touched line that lacks it, empty
    // lines included; never removes one.
    static Edit prefixLines(const QString &text, Range selection, const QString &prefix);
    // Numbers the touched lines from 1, whatever they began with.
    static Edit numberLines(const QString &text, Range selection);

    // Brings back, in a fragment of the markdown converter, the few escaped
    // tags this toolbar writes (styled spans, aligned divs, font colours,
    // b, i, u, sup, sub and br); every other tag stays text.
    static QString restoreAllowedTags(const QString &fragment);

private:
    explicit MarkdownStyle(Kind kind)
        : m_kind(kind)
    {
    }
    MarkdownStyle(Kind kind, int level, const QString &value)
        : m_kind(kind)
        , m_level(level)
        , m_value(value)
    {
    }

    Kind m_kind;
    int m_level = 0;
    QString m_value;
};
