#include "chrome/AdaptiveGrid.h"

#include <QGridLayout>
#include <QWidget>

namespace AdaptiveGrid {

int columnsFor(int width, int minimum, int spacing)
{
    return std::max(1, (width + spacing) / (minimum + spacing));
}

void place(QGridLayout &grid, const QList<QWidget *> &cells, int columns)
{
    for (QWidget *cell : cells)
        grid.removeWidget(cell);
    for (int i = 0; i < cells.size(); ++i)
        grid.addWidget(cells[i], i / columns, i % columns);
    // Columns left over from a wider layout take no share.
    const int known = std::max(grid.columnCount(), columns);
    for (int c = 0; c < known; ++c)
        grid.setColumnStretch(c, c < columns ? 1 : 0);
}

} // namespace AdaptiveGrid
