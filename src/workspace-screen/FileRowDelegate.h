#pragma once

#include <QStyledItemDelegate>

class FileBrowserModel;
class ThemeStore;

// Draws one tree row: the symbol in an 18-point column and the name, on a
// rounded accent fill when the row is the panel's selected file.
class FileRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    FileRowDelegate(const FileBrowserModel &model, ThemeStore &theme, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const FileBrowserModel &m_model;
    ThemeStore &m_theme;
};
