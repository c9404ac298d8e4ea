#include "source-editor/SourceLanguageCatalog.h"

#include <QFileInfo>

namespace {

SourceLanguage language(const char *name, const char *grammar, const char *names)
{
    const QStringList list = QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return {QString::fromLatin1(name), QString::fromLatin1(grammar), QSet<QString>(list.begin(), list.end())};
}

} // namespace

const QList<SourceLanguage> &SourceLanguageCatalog::languages()
{
    // Whole file names come before extensions where a name alone tells the
    // language (Gemfile, go.mod). agda and Dockerfile have no grammar: they are
    // claimed as plain text so that they do not fall to another language.
    static const QList<SourceLanguage> catalog = {
        language("Bash", "bash", "sh bash zsh ksh .bashrc .bash_profile .zshrc .profile PKGBUILD"),
        language("C", "c", "c h"),
        language("C++", "cpp", "cpp cc cxx c++ hpp hh hxx h++ ipp inl"),
        language("C#", "c_sharp", "cs csx"),
        language("CSS", "css", "css"),
        language("Dart", "dart", "dart"),
        language("Elixir", "elixir", "ex exs"),
        language("Go", "go", "go"),
        language("Go Module", "gomod", "go.mod"),
        language("Haskell", "haskell", "hs lhs"),
        language("HTML", "html", "html htm xhtml"),
        language("Java", "java", "java"),
        language("JavaScript", "javascript", "js jsx mjs cjs"),
        language("JSDoc", "jsdoc", "jsdoc"),
        language("JSON", "json", "json jsonc json5 geojson webmanifest .babelrc .eslintrc .prettierrc"),
        language("Julia", "julia", "jl"),
        language("Kotlin", "kotlin", "kt kts"),
        language("Lua", "lua", "lua"),
        language("Markdown", "markdown", "md markdown mdown mkd"),
        language("Objective-C", "objc", "m mm"),
        language("OCaml", "ocaml", "ml"),
        language("OCaml Interface", "ocaml_interface", "mli"),
        language("Perl", "perl", "pl pm t"),
        language("PHP", "php", "php phtml php3 php4 php5"),
        language("Python", "python", "py pyw pyi SConstruct SConscript"),
        language("Regex", "regex", "regex"),
        language("Ruby", "ruby", "rb rake gemspec ru Gemfile Rakefile Podfile Fastfile Brewfile Guardfile"),
        language("Rust", "rust", "rs"),
        language("Scala", "scala", "scala sc sbt"),
        language("SQL", "sql", "sql"),
        language("Swift", "swift", "swift"),
        language("TOML", "toml", "toml Cargo.lock Pipfile poetry.lock"),
        language("TypeScript", "typescript", "ts mts cts"),
        language("TSX", "tsx", "tsx"),
        language("Verilog", "verilog", "v vh sv svh"),
        language("YAML", "yaml", "yml yaml"),
        language("Zig", "zig", "zig zon"),
        language("Agda", "", "agda lagda"),
        language("Dockerfile", "", "Dockerfile dockerfile Containerfile containerfile"),
    };
    return catalog;
}

const SourceLanguage &SourceLanguageCatalog::plainText()
{
    static const SourceLanguage plain = language("Plain Text", "", "txt");
    return plain;
}

const SourceLanguage &SourceLanguageCatalog::languageFor(const QString &path)
{
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    const QString name = info.fileName();
    const QString lowerName = name.toLower();
    for (const SourceLanguage &language : languages()) {
        if ((!extension.isEmpty() && language.fileNames.contains(extension)) || language.fileNames.contains(name)
            || language.fileNames.contains(lowerName))
            return language;
    }
    return plainText();
}
