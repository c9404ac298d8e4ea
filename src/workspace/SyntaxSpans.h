#pragma once

#include "theme/AppTheme.h"
#include "workspace/CodeLang.h"

#include <QList>
#include <QString>

// The colour roles of the regular-expression highlighting.
enum class SyntaxRole { number, keyword, tag, string, comment };

// One coloured range of a text, in UTF-16 code units.
struct SyntaxSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
    SyntaxRole role = SyntaxRole::number;
    QString color;

    bool operator==(const SyntaxSpan &) const = default;
};

// Texts longer than this are shown without colours.
inline constexpr qsizetype SyntaxHighlightLimit = 60000;

// The hex colour of a role: the light theme has its own, the dark themes share one.
QString syntaxColor(SyntaxRole role, AppTheme theme);

// The keywords of a language, in their listed order; empty for languages
// without a keyword rule.
const QStringList &syntaxKeywords(CodeLang language);

// Every match of the language's rules, in rule order and then match order, so
// that a later span overrides an earlier one: numbers, keywords, html tags,
// strings, comments. A rule the engine refuses is skipped.
QList<SyntaxSpan> highlightSpans(const QString &text, CodeLang language, AppTheme theme);

// One more than the line breaks (LF, or CR LF) in the text.
int syntaxLineCount(const QString &text);
