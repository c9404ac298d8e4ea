#include "workspace/SyntaxSpans.h"

#include <QHash>
#include <QRegularExpression>

namespace {

struct SyntaxRule
{
    QString pattern;
    SyntaxRole role;
};

QStringList splitWords(const char *words)
{
    return QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const QString &singleQuoted()
{
    static const QString pattern = QStringLiteral(R"('(?:\\.|[^'\\\n])*')");
    return pattern;
}

QList<SyntaxRule> rulesFor(CodeLang language)
{
    QList<SyntaxRule> rules;
    rules.append({QStringLiteral(R"(\b\d+(?:\.\d+)?\b)"), SyntaxRole::number});
    const QStringList &keywords = syntaxKeywords(language);
    if (!keywords.isEmpty())
        rules.append({QStringLiteral(R"(\b(?:)") + keywords.join(QLatin1Char('|')) + QStringLiteral(R"()\b)"),
                      SyntaxRole::keyword});
    if (language == CodeLang::html) {
        rules.append({QStringLiteral(R"(</?[A-Za-z][\w:-]*)"), SyntaxRole::tag});
        rules.append({QStringLiteral("/?>"), SyntaxRole::tag});
    }
    QString doubleQuoted = singleQuoted();
    doubleQuoted.replace(QLatin1Char('\''), QLatin1Char('"'));
    rules.append({doubleQuoted, SyntaxRole::string});
    rules.append({singleQuoted(), SyntaxRole::string});
    if (language == CodeLang::javascript || language == CodeLang::swift) {
        QString backtick = singleQuoted();
        backtick.replace(QLatin1Char('\''), QLatin1Char('`'));
        backtick.remove(QStringLiteral(R"(\n)"));
        rules.append({backtick, SyntaxRole::string});
    }
    switch (language) {
    case CodeLang::python:
        rules.append({QStringLiteral("#.*"), SyntaxRole::comment});
        break;
    case CodeLang::html:
        rules.append({QStringLiteral(R"(<!--[\s\S]*?-->)"), SyntaxRole::comment});
        break;
    case CodeLang::javascript:
    case CodeLang::swift:
    case CodeLang::css:
        rules.append({QStringLiteral("//.*"), SyntaxRole::comment});
        rules.append({QStringLiteral(R"(/\*[\s\S]*?\*/)"), SyntaxRole::comment});
        break;
    default:
        break;
    }
    return rules;
}

} // namespace

QString syntaxColor(SyntaxRole role, AppTheme theme)
{
    const bool light = theme == AppTheme::light;
    switch (role) {
    case SyntaxRole::number:
        return QString::fromLatin1(light ? "#0a58ca" : "#73bdff");
    case SyntaxRole::keyword:
        return QString::fromLatin1(light ? "#7a2fb0" : "#c77af5");
    case SyntaxRole::tag:
        return QString::fromLatin1(light ? "#b35309" : "#fa9e57");
    case SyntaxRole::string:
        return QString::fromLatin1(light ? "#1a7f37" : "#66d17a");
    case SyntaxRole::comment:
        break;
    }
    return QString::fromLatin1(light ? "#6a737d" : "#808080");
}

const QStringList &syntaxKeywords(CodeLang language)
{
    static const QHash<CodeLang, QStringList> table = {
        {CodeLang::python, splitWords("def class return if elif else for while import from as with try except finally "
                                      "raise pass break continue lambda None True False and or not in is global "
                                      "nonlocal yield assert del async await")},
        {CodeLang::javascript,
         splitWords("var let const function return if else for while do switch case break continue new this class "
                    "extends super import export default try catch finally throw typeof instanceof in of await async "
                    "yield null true false undefined")},
        {CodeLang::swift,
         splitWords("func let var return if else for while switch case break continue struct class enum protocol "
                    "extension import guard defer do try catch throw throws as is in where self nil true false "
                    "private public internal fileprivate static override init weak lazy some any")},
        {CodeLang::css, splitWords("important")},
        {CodeLang::json, splitWords("true false null")},
    };
    static const QStringList none;
    const auto found = table.constFind(language);
    return found == table.constEnd() ? none : *found;
}

QList<SyntaxSpan> highlightSpans(const QString &text, CodeLang language, AppTheme theme)
{
    QList<SyntaxSpan> spans;
    for (const SyntaxRule &rule : rulesFor(language)) {
        // The engine the rules were written for is Unicode-aware: \d, \w and \b
        // take letters and digits of every script.
        const QRegularExpression expression(rule.pattern, QRegularExpression::UseUnicodePropertiesOption);
        if (!expression.isValid())
            continue;
        const QString color = syntaxColor(rule.role, theme);
        auto matches = expression.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            if (match.capturedLength() > 0)
                spans.append({match.capturedStart(), match.capturedLength(), rule.role, color});
        }
    }
    return spans;
}

int syntaxLineCount(const QString &text)
{
    // A CR LF pair holds one LF, so counting line feeds counts both kinds.
    return int(text.count(QLatin1Char('\n'))) + 1;
}
