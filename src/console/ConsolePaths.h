#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How console built-ins turn typed paths into files: the quote-aware word
// splitter, the resolver ("~/" is the project root, other relative paths
// start at the console's current directory), the confinement test and the
// redirect writer. Each takes the project root and the console directory as
// they are at the moment of the call.

struct ConsolePathContext
{
    QString projectRoot; // absolute path of the project folder
    QString currentDirectory; // the console's current directory (absolute)
};

QStringList splitShellWords(const QString &line);

QString resolveProjectPath(const QString &typed, const ConsolePathContext &context);
bool isInsideProjectFolder(const QString &absolutePath, const QString &projectRoot);
// Nothing on success, else the message to show.
std::optional<QString> writeRedirectOutput(const QString &text, const QString &typedTarget, bool append,
                                           const ConsolePathContext &context);

// The path with "." and ".." taken out and every symbolic link that exists on
// the way resolved, also below a part that does not exist yet. Empty when the
// links on the way loop or chain on for more than MaxLinksFollowed links.
inline constexpr int MaxLinksFollowed = 64;
QString resolvedPhysicalPath(const QString &absolutePath);
