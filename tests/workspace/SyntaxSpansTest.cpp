#include "workspace/CodeLang.h"
#include "workspace/SyntaxSpans.h"

#include <gtest/gtest.h>

namespace {

// The text each span covers, with its role, in list order.
QList<std::pair<QString, SyntaxRole>> covered(const QString &text, CodeLang language)
{
    QList<std::pair<QString, SyntaxRole>> out;
    for (const SyntaxSpan &span : highlightSpans(text, language, AppTheme::matrix))
        out.append({text.mid(span.start, span.length), span.role});
    return out;
}

// The role that paints each character last, as the view applies spans in order.
QList<std::optional<SyntaxRole>> finalRoles(const QString &text, CodeLang language)
{
    QList<std::optional<SyntaxRole>> roles(text.size());
    for (const SyntaxSpan &span : highlightSpans(text, language, AppTheme::matrix))
        for (qsizetype i = span.start; i < span.start + span.length; ++i)
            roles[i] = span.role;
    return roles;
}

TEST(CodeLangTest, extensions_map_to_languages_lower_cased_first)
{
    const std::pair<const char *, CodeLang> cases[] = {
        {"a.py", CodeLang::python},         {"a.js", CodeLang::javascript},
        {"a.JSX", CodeLang::javascript},    {"a.ts", CodeLang::javascript},
        {"a.tsx", CodeLang::javascript},    {"a.mjs", CodeLang::javascript},
        {"a.swift", CodeLang::swift},       {"index.HTM", CodeLang::html},
        {"a.html", CodeLang::html},         {"a.css", CodeLang::css},
        {"a.json", CodeLang::json},         {"README.MD", CodeLang::markdown},
        {"a.markdown", CodeLang::markdown}, {"Makefile", CodeLang::plain},
        {"main.c", CodeLang::plain},        {"archive.tar.gz", CodeLang::plain},
    };
    for (const auto &[path, language] : cases)
        EXPECT_EQ(codeLangForPath(QString::fromUtf8(path)), language) << path;
    EXPECT_EQ(codeLangForExtension(QString()), CodeLang::plain);
}

TEST(SyntaxSpansTest, a_hash_inside_a_python_string_still_starts_a_comment)
{
    const QString text = QStringLiteral("s = \"a # b\"");
    const auto roles = finalRoles(text, CodeLang::python);
    EXPECT_EQ(roles[4], SyntaxRole::string);
    for (qsizetype i = text.indexOf(QLatin1Char('#')); i < text.size(); ++i)
        EXPECT_EQ(roles[i], SyntaxRole::comment) << i;
}

TEST(SyntaxSpansTest, numbers_keywords_and_word_boundaries)
{
    EXPECT_EQ(covered(QStringLiteral("x = 3.14"), CodeLang::python),
              (QList<std::pair<QString, SyntaxRole>>{{QStringLiteral("3.14"), SyntaxRole::number}}));
    EXPECT_TRUE(covered(QStringLiteral("item2"), CodeLang::python).isEmpty());
    EXPECT_EQ(covered(QStringLiteral("a instanceof B"), CodeLang::javascript),
              (QList<std::pair<QString, SyntaxRole>>{{QStringLiteral("instanceof"), SyntaxRole::keyword}}));
    // Plain text keeps the number and string rules.
    EXPECT_EQ(covered(QStringLiteral("v 12 'x'"), CodeLang::plain),
              (QList<std::pair<QString, SyntaxRole>>{{QStringLiteral("12"), SyntaxRole::number},
                                                     {QStringLiteral("'x'"), SyntaxRole::string}}));
}

TEST(SyntaxSpansTest, json_colours_literals_strings_and_numbers)
{
    const QString text = QStringLiteral(R"({"a": true, "b": [false, null, 42], "c": "d"})");
    const auto spans = covered(text, CodeLang::json);
    const QList<std::pair<QString, SyntaxRole>> expected = {
        {QStringLiteral("42"), SyntaxRole::number},     {QStringLiteral("true"), SyntaxRole::keyword},
        {QStringLiteral("false"), SyntaxRole::keyword}, {QStringLiteral("null"), SyntaxRole::keyword},
        {QStringLiteral("\"a\""), SyntaxRole::string},  {QStringLiteral("\"b\""), SyntaxRole::string},
        {QStringLiteral("\"c\""), SyntaxRole::string},  {QStringLiteral("\"d\""), SyntaxRole::string},
    };
    EXPECT_EQ(spans, expected);
}

TEST(SyntaxSpansTest, html_tags_closing_brackets_and_a_comment_across_lines)
{
    const QString text = QStringLiteral("<p class=\"x\">hi</p>\n<br/>\n<!-- one\ntwo -->");
    const auto spans = covered(text, CodeLang::html);
    const QList<std::pair<QString, SyntaxRole>> expected = {
        {QStringLiteral("<p"), SyntaxRole::tag},
        {QStringLiteral("</p"), SyntaxRole::tag},
        {QStringLiteral("<br"), SyntaxRole::tag},
        {QStringLiteral(">"), SyntaxRole::tag},
        {QStringLiteral(">"), SyntaxRole::tag},
        {QStringLiteral("/>"), SyntaxRole::tag},
        {QStringLiteral(">"), SyntaxRole::tag},
        {QStringLiteral("\"x\""), SyntaxRole::string},
        {QStringLiteral("<!-- one\ntwo -->"), SyntaxRole::comment},
    };
    EXPECT_EQ(spans, expected);
}

TEST(SyntaxSpansTest, backtick_strings_span_lines_in_javascript_and_swift_only)
{
    const QString text = QStringLiteral("`a\nb`");
    EXPECT_EQ(covered(text, CodeLang::javascript), (QList<std::pair<QString, SyntaxRole>>{{text, SyntaxRole::string}}));
    EXPECT_EQ(covered(text, CodeLang::swift), (QList<std::pair<QString, SyntaxRole>>{{text, SyntaxRole::string}}));
    EXPECT_TRUE(covered(text, CodeLang::python).isEmpty());
    // Quoted strings stop at a line break.
    EXPECT_TRUE(covered(QStringLiteral("'a\nb'"), CodeLang::python).isEmpty());
}

TEST(SyntaxSpansTest, colours_follow_the_light_column_or_the_shared_dark_one)
{
    const auto color
        = [](AppTheme theme) { return highlightSpans(QStringLiteral("1"), CodeLang::plain, theme).value(0).color; };
    EXPECT_EQ(color(AppTheme::light), QStringLiteral("#0a58ca"));
    for (AppTheme theme : {AppTheme::matrix, AppTheme::amber, AppTheme::ocean, AppTheme::contrast})
        EXPECT_EQ(color(theme), QStringLiteral("#73bdff"));
    EXPECT_EQ(syntaxColor(SyntaxRole::comment, AppTheme::light), QStringLiteral("#6a737d"));
    EXPECT_EQ(syntaxColor(SyntaxRole::tag, AppTheme::ocean), QStringLiteral("#fa9e57"));
}

TEST(SyntaxSpansTest, unicode_digits_and_letters_count_as_the_engine_defines_them)
{
    // Arabic-Indic digits are digits, and an accented letter is a word character.
    EXPECT_EQ(covered(QStringLiteral("x = \u0661\u0662"), CodeLang::python).size(), 1);
    EXPECT_TRUE(covered(QStringLiteral("caf\u00e92"), CodeLang::python).isEmpty());
}

TEST(SyntaxSpansTest, line_count_counts_line_feeds_and_crlf_pairs)
{
    EXPECT_EQ(syntaxLineCount(QString()), 1);
    EXPECT_EQ(syntaxLineCount(QStringLiteral("a\r\nb\r\nc")), 3);
    EXPECT_EQ(syntaxLineCount(QStringLiteral("a\nb\n")), 3);
}

} // namespace
