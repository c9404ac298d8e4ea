#include "workspace/FileTreeItemModel.h"

#include "core/DisplayName.h"
#include "workspace/FileIconName.h"

FileTreeItemModel::FileTreeItemModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

FileTreeItemModel::~FileTreeItemModel() = default;

void FileTreeItemModel::setTree(const QList<FileNode> &tree)
{
    beginResetModel();
    m_root.children.clear();
    m_byPath.clear();
    addChildren(m_root, tree);
    endResetModel();
}

void FileTreeItemModel::addChildren(Item &into, const QList<FileNode> &nodes)
{
    into.children.reserve(nodes.size());
    for (const FileNode &node : nodes) {
        auto item = std::make_unique<Item>();
        item->node = FileNode{node.path, node.isDirectory, std::nullopt, node.linkTarget};
        item->parent = &into;
        item->row = int(into.children.size());
        if (node.children)
            addChildren(*item, *node.children);
        m_byPath.insert(node.path, item.get());
        into.children.push_back(std::move(item));
    }
}

FileTreeItemModel::Item *FileTreeItemModel::itemAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Item *>(index.internalPointer()) : const_cast<Item *>(&m_root);
}

QModelIndex FileTreeItemModel::indexForPath(const QString &path) const
{
    Item *item = m_byPath.value(path);
    return item ? createIndex(item->row, 0, item) : QModelIndex();
}

FileNode FileTreeItemModel::nodeAt(const QModelIndex &index) const
{
    return index.isValid() ? itemAt(index)->node : FileNode{};
}

QModelIndex FileTreeItemModel::index(int row, int column, const QModelIndex &parent) const
{
    Item *into = itemAt(parent);
    if (column != 0 || row < 0 || row >= int(into->children.size()))
        return {};
    return createIndex(row, 0, into->children[size_t(row)].get());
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
    return int(itemAt(parent)->children.size());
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
    const FileNode &node = itemAt(index)->node;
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
