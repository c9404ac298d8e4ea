#pragma once

#include <QList>
#include <QWidget>

// Tiles in as many columns of at least `columnWidth` as the width allows,
// `columnGap` apart, each tile centred in its column; rows `rowGap` apart.
class IconTileGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ColumnMinimum = 64;
    static constexpr int ColumnGap = 12;
    static constexpr int RowGap = 10;

    explicit IconTileGrid(QWidget *parent = nullptr);

    void addTile(QWidget *tile);
    int columnCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTiles();
    int tileHeight() const;

    QList<QWidget *> m_tiles;
};
