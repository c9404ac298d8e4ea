#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The file browser's changes on disk, as plain functions over local paths.
// They run on the window's thread and report no errors of their own except
// the import, whose failures the user sees. Nothing is ever overwritten, and
// a symbolic link is handled as the link itself, never as what it points to.
namespace FileOperations {

// What the create dialog makes of a typed name: spaces and tabs trimmed at
// both ends, "/" and ":" turned into "-". None for a name that is empty, "."
// or "..".
std::optional<QString> createName(const QString &typed);

// The name a rename takes: trimmed of white space; none when it is empty,
// unchanged, "." or "..", or holds a "/" (which would move the item).
std::optional<QString> renameName(const QString &typed, const QString &currentName);

// True when anything, also a dangling link, is at `path`.
bool itemExists(const QString &path);

// Makes the folder (with its parents) or the file `name` in `folder`, with
// the content a new file of that name starts with (NewFileContent), unless
// something is there already. Returns the target path.
QString createItem(const QString &folder, const QString &name, bool isFolder);

// Moves `item` to `destination` only when nothing is there. False otherwise.
bool moveTo(const QString &item, const QString &destination);

// Removes the item; a folder with everything in it, a link only as the link.
bool removeItem(const QString &item);

// A free name for `name` in `folder`: the name itself, else "base-2.ext",
// "base-3.ext", … ("archive.tar.gz" gives "archive.tar-2.gz").
QString uniqueImportDestination(const QString &folder, const QString &name);

// Copies each file into `root` under a free name. Returns one line per
// failed item: its name, ": " and the reason.
QStringList importFiles(const QStringList &files, const QString &root);

// The folder the move picker's "Create" makes in `root` from a typed name
// (spaces and tabs trimmed; "a/b" makes nested folders). None for an empty
// name or one that would leave the project: absolute, climbing out with "..",
// or passing through a symbolic link.
std::optional<QString> pickerFolderTarget(const QString &root, const QString &typed);

// The delete confirmation's title for `item`, shown by its path relative to
// the project.
QString deleteConfirmationTitle(const QString &item, const QString &relativePath);

} // namespace FileOperations
