#pragma once

#include "console/ConsolePaths.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The console's everyday file commands, answered inside the program: ls, cat,
// mkdir, rm, mv, cp and touch. Argument words in, one output text out (empty:
// nothing to show); every refusal and error is the output. Paths starting
// "~/" start at the project root, other relative ones at the console's
// current directory; only ls (and cd, the dispatcher's) keep to the project.
// Plain synchronous functions for the dispatcher's thread.
namespace MiniShell {

struct ParsedOptions
{
    QSet<QChar> options;
    QStringList operands;
    std::optional<QString> message; // parsing stopped: show this, do nothing
};

ParsedOptions parseBuiltinOptions(const QStringList &words, const QString &letters,
                                  const QHash<QString, QChar> &longOptions, const QString &command);

QString builtinLs(const QStringList &arguments, const ConsolePathContext &context);
QString builtinCat(const QStringList &arguments, const ConsolePathContext &context);
QString builtinMkdir(const QStringList &arguments, const ConsolePathContext &context);
QString builtinRm(const QStringList &arguments, const ConsolePathContext &context);
QString builtinMv(const QStringList &arguments, const ConsolePathContext &context);
QString builtinCp(const QStringList &arguments, const ConsolePathContext &context);
QString builtinTouch(const QStringList &arguments, const ConsolePathContext &context);

// "512B", "1.5K", "2.0M", "3.1G" (no unit above G).
QString humanReadableSize(qint64 bytes);

// Whether `command` is one of the seven, and its answer.
bool isBuiltin(const QString &command);
QString run(const QString &command, const QStringList &arguments, const ConsolePathContext &context);

// A file's text as UTF-8, or the system's description of why it cannot be
// read (missing, a folder, not UTF-8).
struct TextRead
{
    std::optional<QString> text;
    QString error;
};
TextRead readUtf8File(const QString &path);

} // namespace MiniShell
