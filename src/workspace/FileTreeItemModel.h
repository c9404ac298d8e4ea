#pragma once

#include "workspace/FileNode.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

// The published tree as an item model for an outline view: one row per
// node, a folder's children under it (a folder listed without children has
// none). Replaced as a whole by each publication.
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
        FileNode node; // without its children; they are the items below
        Item *parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Item>> children;
    };
    void addChildren(Item &into, const QList<FileNode> &nodes);
    Item *itemAt(const QModelIndex &index) const;

    Item m_root;
    QHash<QString, Item *> m_byPath;
};
