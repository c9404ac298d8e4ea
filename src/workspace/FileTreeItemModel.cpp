#include "workspace/FileTreeItemModel.h"

#include "core/DisplayName.h"
#include "workspace/FileIconName.h"

#include <QThreadPool>

#include <utility>

FileTreeItemModel::FileTreeItemModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

FileTreeItemModel::~FileTreeItemModel() = default;

void FileTreeItemModel::setTree(const QList<FileNode> &tree)
{
    beginResetModel();
    Item old = std::exchange(m_root, Item{});
    QList<FileNode> oldTree = std::exchange(m_tree, tree);
    endResetModel();
    // Freeing a large tree's nodes would hold the window; a worker does it.
    // The items go first, while the nodes they point at still live.
    QThreadPool::globalInstance()->start([items = std::move(old.children), nodes = std::move(oldTree)]() mutable {
        items.clear();
        nodes.clear();
    });
}

const QList<FileNode> *FileTreeItemModel::nodesOf(const Item &item) const
{
    if (!item.node)
        return &m_tree;
    return item.node->children ? &*item.node->children : nullptr;
}

FileTreeItemModel::Item &FileTreeItemModel::child(Item &item, int row) const
{
    if (!item.childrenMade) {
        item.childrenMade = true;
        if (const QList<FileNode> *nodes = nodesOf(item)) {
            item.children.resize(size_t(nodes->size()));
            for (qsizetype i = 0; i < nodes->size(); ++i)
                item.children[size_t(i)] = Item{&nodes->at(i), &item, int(i), false, {}};
        }
    }
    return item.children[size_t(row)];
}

FileTreeItemModel::Item *FileTreeItemModel::itemAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Item *>(index.internalPointer()) : &m_root;
}

QModelIndex FileTreeItemModel::indexForPath(const QString &path) const
{
    // Down from the root through the folder on the way: each node's path is
    // its folder's path, a slash and its name.
    Item *item = &m_root;
    for (;;) {
        const QList<FileNode> *nodes = nodesOf(*item);
        if (!nodes)
            return {};
        qsizetype found = -1;
        for (qsizetype i = 0; i < nodes->size() && found < 0; ++i) {
            const QString &candidate = nodes->at(i).path;
            if (path.startsWith(candidate)
                && (path.size() == candidate.size() || path.at(candidate.size()) == QLatin1Char('/')))
                found = i;
        }
        if (found < 0)
            return {};
        item = &child(*item, int(found));
        if (item->node->path.size() == path.size())
            return createIndex(item->row, 0, item);
    }
}

FileNode FileTreeItemModel::nodeAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return FileNode{};
    const FileNode &node = *itemAt(index)->node;
    return FileNode{node.path, node.isDirectory, std::nullopt, node.linkTarget};
}

QModelIndex FileTreeItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    Item &item = child(*itemAt(parent), row);
    return createIndex(row, 0, &item);
}

QModelIndex FileTreeItemModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    Item *up = itemAt(child)->parent;
    if (!up || up == &m_root)
        return {};
    return createIndex(up->row, 0, up);
}

int FileTreeItemModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const QList<FileNode> *nodes = nodesOf(*itemAt(parent));
    return nodes ? int(nodes->size()) : 0;
}

int FileTreeItemModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool FileTreeItemModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QString FileTreeItemModel::shownName(const FileNode &node)
{
    // Controls in a name are shown as escapes; a link says where it leads.
    const QString name = DisplayName::shown(node.name());
    return node.isLink() ? name + QStringLiteral(" \u2192 ") + DisplayName::shown(node.linkTarget) : name;
}

QVariant FileTreeItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const FileNode &node = *itemAt(index)->node;
    switch (role) {
    case Qt::DisplayRole:
        return shownName(node);
    case Qt::ToolTipRole:
        return node.isLink() ? tr("%1 (a link to %2)").arg(DisplayName::shown(node.path), DisplayName::shown(node.linkTarget))
                             : DisplayName::shown(node.path);
    case PathRole:
        return node.path;
    case IsLinkRole:
        return node.isLink();
    case IsDirectoryRole:
        return node.isDirectory;
    case IconNameRole:
        return fileIconName(node.path, node.isDirectory);
    default:
        return {};
    }
}
