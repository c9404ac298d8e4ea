/*
 * Arranges tiles in equal columns and derives its height from the width it is given. The same
 * column count serves both the height calculation and the placing, so the rows fit the reported
 * height.
 */
#include "design-screen/IconTileGrid.h"

#include "chrome/AdaptiveGrid.h"

#include <algorithm>

IconTileGrid::IconTileGrid(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when the size policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Takes over the tile as a child but does not position it; that happens in the next resize event.
void IconTileGrid::addTile(QWidget *tile)
{
    tile->setParent(this);
    m_tiles.append(tile);
    updateGeometry();
}

int IconTileGrid::columnCount(int width) const
{
    return AdaptiveGrid::columnsFor(width, ColumnMinimum, ColumnGap);
}

int IconTileGrid::tileHeight() const
{
    return m_tiles.isEmpty() ? 0 : m_tiles.first()->sizeHint().height();
}

int IconTileGrid::heightForWidth(int width) const
{
    // Without this return an empty grid would have 0 rows and a height of -10.
    if (m_tiles.isEmpty())
        return 0;
    const int columns = columnCount(width);
    // Rounds up: 11 tiles in 4 columns give 14 / 4 = 3 rows, and with 44-pixel tiles a height of 3
    // * 44 + 2 * 10 = 152.
    const int rows = (int(m_tiles.size()) + columns - 1) / columns;
    return rows * tileHeight() + (rows - 1) * RowGap;
}

QSize IconTileGrid::sizeHint() const
{
    const int width = 6 * ColumnMinimum + 5 * ColumnGap;
    return {width, heightForWidth(width)};
}

QSize IconTileGrid::minimumSizeHint() const
{
    return {ColumnMinimum, tileHeight()};
}

void IconTileGrid::resizeEvent(QResizeEvent *)
{
    placeTiles();
}

void IconTileGrid::placeTiles()
{
    const int columns = columnCount(width());
    // The columns share the width left after the gaps.
    const double columnWidth = double(width() - (columns - 1) * ColumnGap) / columns;
    for (int i = 0; i < m_tiles.size(); ++i) {
        QWidget *tile = m_tiles.at(i);
        const QSize size = tile->sizeHint();
        const int column = i % columns;
        const int row = i / columns;
        // At width 444 with 6 columns each column is 64 wide, so a 44-pixel tile in column 1
        // starts at 76 + 10 = 86.
        const double left = column * (columnWidth + ColumnGap) + (columnWidth - size.width()) / 2.0;
        tile->setGeometry(qRound(left), row * (tileHeight() + RowGap), size.width(), size.height());
    }
}
