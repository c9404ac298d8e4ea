#pragma once

#include "workspace/FileNode.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Reading the project folder as a tree. Plain functions over local paths that
// block on the file system: run them on a worker, except the destination walk,
// which the move picker calls where it stands.
//
// Hidden entries are names beginning with ".". Symbolic links are never
// followed: a link, also one to a folder, is a leaf and never a destination,
// so a link loop cannot make a walk endless.
namespace FileTree {

// Folders on levels 1 to 12 below the root are opened; deeper ones are listed
// without their children.
inline constexpr int MaxOpenedDepth = 12;

// Folder names listed without being opened, compared exactly (case-sensitive).
const QSet<QString> &treeSkipFolderNames();

// The entries of `folder`, each folder with its children as far as the depth
// limit and the skip set allow, every level sorted by sortFileNodes. A folder
// that cannot be listed gives an empty list.
QList<FileNode> loadFileTree(const QString &folder, bool showHidden, int depth = 0);

// Folders first, then names in the user's locale: case-insensitive, runs of
// digits by their value. Stable: equal names keep their listing order.
void sortFileNodes(QList<FileNode> &nodes);

// Appends every folder below `folder`, depth first in listing order, hidden
// entries and links left out; no depth limit, no skip set, no sorting.
void collectSubfolders(const QString &folder, QStringList &into);

// Where `item` can be moved: the root first, then every folder below it,
// leaving out the item itself and everything beneath it.
QStringList moveDestinations(const QString &item, const QString &root);

} // namespace FileTree
