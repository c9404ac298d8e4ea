#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Small text pieces shared by the readers of markdown files with a front
// matter (role files and skill files). Each reader keeps its own rules for
// fallbacks, cuts and default names; only the mechanics live here.
namespace FrontMatterText {

// The text between the opening "---" and the first line feed followed by
// "---" after it, and the text after that closing mark; none when the text
// does not open with "---" or never closes.
struct Split
{
    QString frontMatter;
    QString rest;
};
std::optional<Split> split(const QString &text);

// The text cut at line feeds, without the empty pieces.
QStringList nonEmptyLines(const QString &text);

QString withoutLeadingLineFeeds(const QString &text);

// Lower-cased, split at every character that is no letter, mark or digit,
// joined with "-" and ended with ".md"; `fallback` when nothing is left.
QString fileNameForName(const QString &name, const QString &fallback);

// The name less its last extension ("code-reviewer.md" gives "code-reviewer").
QString baseName(const QString &fileName);

// The first `count` characters (code points; a pair is never cut in two).
QString leftCharacters(const QString &text, qsizetype count);

// "---", the name, the description and "---" on lines of their own, then the
// body with a final line feed. Name and description lose blanks and line
// breaks at both ends; line feeds inside the description become blanks.
QString render(const QString &name, const QString &description, const QString &body);

// How lists of roles and skills are ordered: the lower-cased name, composed,
// compared code point by code point.
QList<uint> sortKey(const QString &name);

} // namespace FrontMatterText
