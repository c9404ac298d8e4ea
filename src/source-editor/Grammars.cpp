#include "source-editor/Grammars.h"

#include <QFile>
#include <QHash>

#include <tree_sitter/api.h>

extern "C" {
const TSLanguage *tree_sitter_bash(void);
const TSLanguage *tree_sitter_c(void);
const TSLanguage *tree_sitter_cpp(void);
const TSLanguage *tree_sitter_c_sharp(void);
const TSLanguage *tree_sitter_css(void);
const TSLanguage *tree_sitter_dart(void);
const TSLanguage *tree_sitter_elixir(void);
const TSLanguage *tree_sitter_go(void);
const TSLanguage *tree_sitter_gomod(void);
const TSLanguage *tree_sitter_haskell(void);
const TSLanguage *tree_sitter_html(void);
const TSLanguage *tree_sitter_java(void);
const TSLanguage *tree_sitter_javascript(void);
const TSLanguage *tree_sitter_jsdoc(void);
const TSLanguage *tree_sitter_json(void);
const TSLanguage *tree_sitter_julia(void);
const TSLanguage *tree_sitter_kotlin(void);
const TSLanguage *tree_sitter_lua(void);
const TSLanguage *tree_sitter_markdown(void);
const TSLanguage *tree_sitter_markdown_inline(void);
const TSLanguage *tree_sitter_objc(void);
const TSLanguage *tree_sitter_ocaml(void);
const TSLanguage *tree_sitter_ocaml_interface(void);
const TSLanguage *tree_sitter_perl(void);
const TSLanguage *tree_sitter_php(void);
const TSLanguage *tree_sitter_php_only(void);
const TSLanguage *tree_sitter_python(void);
const TSLanguage *tree_sitter_regex(void);
const TSLanguage *tree_sitter_ruby(void);
const TSLanguage *tree_sitter_rust(void);
const TSLanguage *tree_sitter_scala(void);
const TSLanguage *tree_sitter_sql(void);
const TSLanguage *tree_sitter_swift(void);
const TSLanguage *tree_sitter_toml(void);
const TSLanguage *tree_sitter_typescript(void);
const TSLanguage *tree_sitter_tsx(void);
const TSLanguage *tree_sitter_verilog(void);
const TSLanguage *tree_sitter_yaml(void);
const TSLanguage *tree_sitter_zig(void);
}

namespace {

using LanguageFunction = const TSLanguage *(*)();

const QHash<QString, LanguageFunction> &table()
{
    static const QHash<QString, LanguageFunction> grammars = {
        {QStringLiteral("bash"), tree_sitter_bash},
        {QStringLiteral("c"), tree_sitter_c},
        {QStringLiteral("cpp"), tree_sitter_cpp},
        {QStringLiteral("c_sharp"), tree_sitter_c_sharp},
        {QStringLiteral("css"), tree_sitter_css},
        {QStringLiteral("dart"), tree_sitter_dart},
        {QStringLiteral("elixir"), tree_sitter_elixir},
        {QStringLiteral("go"), tree_sitter_go},
        {QStringLiteral("gomod"), tree_sitter_gomod},
        {QStringLiteral("haskell"), tree_sitter_haskell},
        {QStringLiteral("html"), tree_sitter_html},
        {QStringLiteral("java"), tree_sitter_java},
        {QStringLiteral("javascript"), tree_sitter_javascript},
        {QStringLiteral("jsdoc"), tree_sitter_jsdoc},
        {QStringLiteral("json"), tree_sitter_json},
        {QStringLiteral("julia"), tree_sitter_julia},
        {QStringLiteral("kotlin"), tree_sitter_kotlin},
        {QStringLiteral("lua"), tree_sitter_lua},
        {QStringLiteral("markdown"), tree_sitter_markdown},
        {QStringLiteral("markdown_inline"), tree_sitter_markdown_inline},
        {QStringLiteral("objc"), tree_sitter_objc},
        {QStringLiteral("ocaml"), tree_sitter_ocaml},
        {QStringLiteral("ocaml_interface"), tree_sitter_ocaml_interface},
        {QStringLiteral("perl"), tree_sitter_perl},
        {QStringLiteral("php"), tree_sitter_php},
        {QStringLiteral("php_only"), tree_sitter_php_only},
        {QStringLiteral("python"), tree_sitter_python},
        {QStringLiteral("regex"), tree_sitter_regex},
        {QStringLiteral("ruby"), tree_sitter_ruby},
        {QStringLiteral("rust"), tree_sitter_rust},
        {QStringLiteral("scala"), tree_sitter_scala},
        {QStringLiteral("sql"), tree_sitter_sql},
        {QStringLiteral("swift"), tree_sitter_swift},
        {QStringLiteral("toml"), tree_sitter_toml},
        {QStringLiteral("typescript"), tree_sitter_typescript},
        {QStringLiteral("tsx"), tree_sitter_tsx},
        {QStringLiteral("verilog"), tree_sitter_verilog},
        {QStringLiteral("yaml"), tree_sitter_yaml},
        {QStringLiteral("zig"), tree_sitter_zig},
    };
    return grammars;
}

} // namespace

// Outside any namespace: the macro declares the resource's global initialiser.
static void initQueryResources()
{
    Q_INIT_RESOURCE(grammar_queries);
}

namespace Grammars {

const TSLanguage *language(const QString &name)
{
    const LanguageFunction function = table().value(name);
    return function ? function() : nullptr;
}

QStringList names()
{
    QStringList list = table().keys();
    list.sort();
    return list;
}

QString highlightQuery(const QString &name)
{
    // The queries are built into this library as resources (the build
    // concatenates each grammar's query files in the order they apply).
    initQueryResources();
    QFile file(QStringLiteral(":/grammar-queries/%1.scm").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace Grammars
