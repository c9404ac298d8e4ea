#pragma once

#include <QList>

class QGridLayout;
class QWidget;

// Grids whose columns follow the width they are given.
namespace AdaptiveGrid {

// How many columns at least `minimum` wide and `spacing` apart fit `width`: at least one.
int columnsFor(int width, int minimum, int spacing);
// Puts `cells` row by row into `columns` columns that share the width alike.
void place(QGridLayout &grid, const QList<QWidget *> &cells, int columns);

} // namespace AdaptiveGrid
