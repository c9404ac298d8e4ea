#include "workspace/FileTree.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <unistd.h>

namespace {

constexpr QDir::Filters listingFilters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

bool isHiddenName(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// QFileInfo::isDir follows links; a link is never a folder here.
bool isRealFolder(const QFileInfo &info)
{
    return !info.isSymLink() && info.isDir();
}

QList<FileNode> loadLevel(const QString &folder, bool showHidden, int depth, const QCollator &collator);

// The text of a link as written in it (readlink), so the browser can show
// where it leads; empty for anything that is no link.
QString linkTargetOf(const QFileInfo &info)
{
    if (!info.isSymLink())
        return {};
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(info.filePath()).constData(), buffer.data(), buffer.size());
    if (length <= 0)
        return QStringLiteral("?");
    return QFile::decodeName(buffer.left(length));
}

void sortWith(QList<FileNode> &nodes, const QCollator &collator)
{
    std::stable_sort(nodes.begin(), nodes.end(), [&collator](const FileNode &a, const FileNode &b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return collator.compare(a.name(), b.name()) < 0;
    });
}

QList<FileNode> loadLevel(const QString &folder, bool showHidden, int depth, const QCollator &collator)
{
    QList<FileNode> nodes;
    QDirIterator it(folder, listingFilters);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = info.fileName();
        if (!showHidden && isHiddenName(name))
            continue;
        FileNode node{info.filePath(), isRealFolder(info), std::nullopt, linkTargetOf(info)};
        if (node.isDirectory && depth < FileTree::MaxOpenedDepth && !FileTree::treeSkipFolderNames().contains(name))
            node.children = loadLevel(node.path, showHidden, depth + 1, collator);
        nodes.append(std::move(node));
    }
    sortWith(nodes, collator);
    return nodes;
}

QCollator fileNameCollator()
{
    // The C locale has no collation rules (Qt compares code points there);
    // names then follow the common rules of English.
    const QLocale user;
    QCollator collator{user.language() == QLocale::C ? QLocale(QLocale::English) : user};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

namespace FileTree {

const QSet<QString> &treeSkipFolderNames()
{
    static const QSet<QString> names{
        QStringLiteral(".git"),    QStringLiteral("node_modules"), QStringLiteral("build"),
        QStringLiteral(".build"),  QStringLiteral("DerivedData"),  QStringLiteral("Pods"),
        QStringLiteral("venv"),    QStringLiteral(".venv"),        QStringLiteral("__pycache__"),
        QStringLiteral(".gradle"), QStringLiteral("target"),       QStringLiteral("dist"),
    };
    return names;
}

QList<FileNode> loadFileTree(const QString &folder, bool showHidden, int depth)
{
    // One collator per load: building one reads the locale, and a collator
    // must not be shared between threads.
    const QCollator collator = fileNameCollator();
    return loadLevel(folder, showHidden, depth, collator);
}

void sortFileNodes(QList<FileNode> &nodes)
{
    sortWith(nodes, fileNameCollator());
}

void collectSubfolders(const QString &folder, QStringList &into)
{
    QDirIterator it(folder, listingFilters);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (isHiddenName(info.fileName()) || !isRealFolder(info))
            continue;
        into.append(info.filePath());
        collectSubfolders(info.filePath(), into);
    }
}

QStringList moveDestinations(const QString &item, const QString &root)
{
    QStringList folders{root};
    collectSubfolders(root, folders);
    const QString itemPrefix = item + QLatin1Char('/');
    QStringList kept;
    for (const QString &folder : std::as_const(folders)) {
        if (folder == root || !(folder + QLatin1Char('/')).startsWith(itemPrefix))
            kept.append(folder);
    }
    return kept;
}

} // namespace FileTree
