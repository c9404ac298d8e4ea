#pragma once

#include "workspace/FileNode.h"

#include <QAbstractItemModel>

#include <vector>

// The published tree as an item model for an outline view: one row per
// node, a folder's children under it (a folder listed without children has
// none). Replaced as a whole by each publication. It shares the published
// list and makes the rows of a folder only when a view first asks for them,
// so a publication costs the window's thread the same for any tree size.
class FileTreeItemModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role { PathRole = Qt::UserRole + 1, IsDirectoryRole, IconNameRole, IsLinkRole };

    explicit FileTreeItemModel(QObject *parent = nullptr);
    ~FileTreeItemModel() override;

    void setTree(const QList<FileNode> &tree);
    // The index of the row showing `path`, or an invalid one.
    QModelIndex indexForPath(const QString &path) const;
    FileNode nodeAt(const QModelIndex &index) const;
    // The row's text: the name with controls escaped, and for a link an
    // arrow and what it names.
    static QString shownName(const FileNode &node);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Item
    {
        const FileNode *node = nullptr; // in m_tree; none for the root
        Item *parent = nullptr;
        int row = 0;
        bool childrenMade = false;
        // Made once, then never resized: views keep pointers to the items.
        std::vector<Item> children;
    };
    Item *itemAt(const QModelIndex &index) const;
    const QList<FileNode> *nodesOf(const Item &item) const;
    Item &child(Item &item, int row) const;

    // Shared with the publisher and never changed here, so the nodes the
    // items point at stay where they are.
    QList<FileNode> m_tree;
    mutable Item m_root;
};
