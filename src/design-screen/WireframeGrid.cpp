/*
 * Lays out screen cells by hand in columns and rows, without a QLayout, and keeps the arrow
 * overlay in step with them. Setting the cells or resizing the widget runs one placement pass,
 * which sizes the cells, settles their inner layouts, gives the overlay the cards' rectangles and
 * then signals. The height reported for a width uses the same column and row arithmetic as that
 * pass, so the two must change together.
 */
#include "design-screen/WireframeGrid.h"

#include "chrome/AdaptiveGrid.h"
#include "design-screen/WireframeArrows.h"
#include "design-screen/WireframeCard.h"
#include "design/WireframeScreen.h"

#include <QLayout>

#include <algorithm>

WireframeGrid::WireframeGrid(ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_arrows(new WireframeArrows(theme, this))
{
    setObjectName(QStringLiteral("wireframeGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WireframeGrid::setCells(const QList<WireframeScreen> &screens, const QList<QWidget *> &cells,
                             const QList<WireframeCard *> &cards)
{
    m_screens = screens;
    m_cells = cells;
    m_cards = cards;
    for (QWidget *cell : m_cells)
        cell->setParent(this);
    // Reparented cells stack above older siblings, so the overlay is lifted over them again or
    // they would cover the arrows.
    m_arrows->raise();
    placeCells();
    updateGeometry();
}

int WireframeGrid::columnCount(int width, int cellWidth)
{
    const int inner = width - 2 * Padding;
    return AdaptiveGrid::columnsFor(inner, cellWidth, ColumnGap);
}

int WireframeGrid::cellWidth() const
{
    int width = WireframeCard::Width;
    for (const QWidget *cell : m_cells)
        width = std::max(width, cell->sizeHint().width());
    return width;
}

int WireframeGrid::rowHeight() const
{
    int height = WireframeCard::Height;
    for (const QWidget *cell : m_cells)
        height = std::max(height, cell->sizeHint().height());
    return height;
}

int WireframeGrid::heightForWidth(int width) const
{
    const int columns = columnCount(width, cellWidth());
    // Rounds up: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows. With no cells the height still
    // allows for one row.
    const int rows = std::max<int>(1, (int(m_cells.size()) + columns - 1) / columns);
    return 2 * Padding + rows * rowHeight() + (rows - 1) * RowGap;
}

QSize WireframeGrid::sizeHint() const
{
    const int width = 2 * Padding + 2 * cellWidth() + ColumnGap;
    return {width, heightForWidth(width)};
}

QSize WireframeGrid::minimumSizeHint() const
{
    return {2 * Padding + cellWidth(), 0};
}

void WireframeGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCells();
}

// Columns share the width beyond their minimum; cells sit at their
// column's leading edge.
void WireframeGrid::placeCells()
{
    const int cell = cellWidth();
    const int row = rowHeight();
    const int columns = columnCount(width(), cell);
    // With a width of 800, cells of 200 and 3 columns, (800 - 56 - 68) / 3 = 225, so columns start
    // 259 apart while cells stay 200 wide.
    const int column = std::max(cell, (width() - 2 * Padding - (columns - 1) * ColumnGap) / columns);
    for (int index = 0; index < m_cells.size(); ++index) {
        const int x = Padding + (index % columns) * (column + ColumnGap);
        const int y = Padding + (index / columns) * (row + RowGap);
        m_cells[index]->setGeometry(x, y, cell, m_cells[index]->sizeHint().height());
        // The card's place in its cell is needed now, for the arrows.
        if (QLayout *layout = m_cells[index]->layout())
            layout->activate();
    }
    m_arrows->setGeometry(rect());
    QMap<QString, QRectF> anchors;
    for (WireframeCard *card : m_cards)
        anchors.insert(card->screenID(), QRectF(card->mapTo(this, QPoint(0, 0)), QSizeF(card->size())));
    m_arrows->setCards(m_screens, anchors);
    emit cellsPlaced();
}

void WireframeGrid::buildCardsWithin(const QRect &area)
{
    for (WireframeCard *card : std::as_const(m_cards)) {
        // Cards that have a preview are skipped, so this can run on every scroll step.
        if (!card->hasPreview() && area.intersects(QRect(card->mapTo(this, QPoint(0, 0)), card->size())))
            card->buildPreview();
    }
}
