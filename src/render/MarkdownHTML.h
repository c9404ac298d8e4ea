#pragma once

#include "project/ProjectFileReader.h"

#include <QString>
#include <QStringList>

#include <optional>

// The app's own markdown converter: a line-oriented block pass and an inline
// pass of eight ordered substitutions over escaped text. It knows a small,
// fixed subset (headings, fences, rules, one-line quotes, flat lists,
// paragraphs with hard breaks, images, links, code, strong, emphasis,
// strikethrough); everything else shows as text. Its output is exact, so the
// pages built from it look the same everywhere. All functions are pure and
// safe from any thread.
//
// Addresses are made safe where the text becomes an attribute: a quote is
// written as "&quot;", and a link or image whose address begins with a
// script scheme ("javascript:", "vbscript:", "data:" except "data:image/" for
// images) stays as text.
class MarkdownHTML
{
public:
    struct Heading
    {
        int level = 0;
        QString text;
    };

    // The fragment of a whole markdown text: each block element ends with a
    // line feed; an empty or blank text gives an empty fragment. CRLF line
    // ends count as line feeds.
    static QString blockHTML(const QString &markdown);
    // One line or span: escaped, then the inline substitutions.
    static QString inlineHTML(const QString &text);
    // Appends the pending paragraph lines, if any, as one <p> with <br>
    // between the lines, and empties them.
    static void flushParagraph(QStringList &pending, QString &output);
    // An ATX heading of level 1 to 6 ("#" run, one space, text kept as
    // written, closing "#" included); nothing for any other trimmed line.
    static std::optional<Heading> headingLevel(const QString &trimmedLine);
    // The text of an ordered item ("12. text", any Unicode numerals).
    static std::optional<QString> orderedItem(const QString &trimmedLine);

    // The line without leading and trailing space separators (Unicode Zs)
    // and tabs; line feeds and carriage returns stay.
    static QString trimmed(const QString &line);
    // "&", "<" and ">" as entities, in that order; quotes untouched.
    static QString escaped(const QString &text);

    // The document page: head, the theme's CSS block, the document style
    // sheet and the fragment. HTML in the markdown shows as text.
    static QString documentPage(const QString &markdown, const QString &themeCSSBlock);
    // The notebook cell page: transparent, with the toolbar's few tags
    // restored and a script that posts the body height to "mdheight".
    static QString cellPage(const QString &markdown, const QString &themeCSSBlock);

    // The file's text when it is valid UTF-8 (a leading byte-order mark is
    // dropped); nothing when it cannot be read or does not decode cleanly.
    static std::optional<QString> readUtf8File(const QString &path);
    // The same with the reason of a failure: a markdown file is read as any
    // project file (regular files only, links inside the project for a file
    // of it, within the markdown size cap).
    static ProjectFileReader::TextResult readMarkdownFile(const QString &path);
};
