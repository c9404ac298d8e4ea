#pragma once

#include <QList>
#include <QString>

// The small line-based markdown of the legal documents: every line is a
// spacer, a section heading ("## "), a title ("# "), a bullet ("- ") or a
// paragraph, tested on the line trimmed of spaces and tabs; nothing else is
// block syntax. Heading, bullet and paragraph texts carry inline markup only.
class LegalMarkdown
{
public:
    enum class Kind { spacer, sectionHeading, title, bullet, paragraph };

    struct Line
    {
        Kind kind = Kind::paragraph;
        QString text; // the markdown after the mark; empty for a spacer

        friend bool operator==(const Line &, const Line &) = default;
    };

    // One line per line feed of `markdown`, in order.
    static QList<Line> lines(const QString &markdown);

    // The inline markup of `text` (strong, emphasis, code, strikethrough,
    // links) as rich text for a label: <b>, <i>, <code>, <s> and <a href>,
    // everything else escaped. Leading block syntax stays text.
    static QString inlineHTML(const QString &text);

    // True for the addresses a legal document may open: http(s) and mailto.
    static bool isOpenableLink(const QString &link);
};
