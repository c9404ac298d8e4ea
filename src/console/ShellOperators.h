#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The console's small operator language: "|" hands a command's text to the
// next, "&&" and "||" run the next command after a success or a failure, ";"
// runs it anyway, a trailing ">" or ">>" writes or appends the text to a
// file, and "*" and "?" in the last path component of a word expand to the
// names they match. Also the ten text filters a pipe can feed. Pure
// functions (the glob expansion reads one folder); any thread.
namespace ShellOperators {

enum class Join { Pipe, And, Or, Then };

struct Redirect
{
    enum class Kind { Write, Append };
    Kind kind = Kind::Write;
    QString target; // as typed, never empty
    bool operator==(const Redirect &) const = default;
};

struct Stage
{
    QString command;
    std::optional<Join> joinToPrevious;
    std::optional<Redirect> redirect;
    bool operator==(const Stage &) const = default;
};

struct RedirectParse
{
    QString command;
    std::optional<Redirect> redirect;
};

bool hasOperators(const QString &line);
QList<Stage> split(const QString &line);
RedirectParse parseRedirect(const QString &stageText);

// Words are matched in `folder`; a folder part that begins with "/" is that
// folder itself, and one that begins with "~/" (or is "~") lies in
// `projectRoot`, so the names listed are the ones the output names.
QStringList expandGlobs(const QStringList &words, const QString &folder, const QString &projectRoot = {});
bool matchesGlob(const QString &name, const QString &pattern);

// grep head tail wc sort uniq cut tr nl rev
const QSet<QString> &filterNames();
QString applyFilter(const QString &command, const QStringList &arguments, const QString &input);

} // namespace ShellOperators
