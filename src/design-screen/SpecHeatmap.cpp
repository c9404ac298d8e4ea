/*
 * Draws values as a centred grid of rounded cells whose opacity follows the value. The size hint
 * gives the grid's exact size, and painting uses the same figure to centre it.
 */
#include "design-screen/SpecHeatmap.h"

#include "theme/Color.h"

#include <QPainter>

#include <cmath>

SpecHeatmap::SpecHeatmap(const QList<double> &values, const QColor &color, QWidget *parent)
    : QWidget(parent), m_values(values), m_color(color)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double SpecHeatmap::cellOpacity(double value)
{
    // Written as a negation so that NaN gets the faintest cell too.
    if (!(value > 0))
        return 0.12;
    // A value of 0.5 gives 0.56.
    return std::min(value, 1.0) * 0.88 + 0.12;
}

QSize SpecHeatmap::sizeHint() const
{
    // Rounds up: 8 values take 2 rows, so the hint is 116 wide and 31 high.
    const int rows = int((m_values.size() + columns - 1) / columns);
    const int gridWidth = columns * cellSide + (columns - 1) * gap;
    return QSize(gridWidth, rows == 0 ? 0 : rows * cellSide + (rows - 1) * gap);
}

void SpecHeatmap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QSize grid = sizeHint();
    const QPointF origin((width() - grid.width()) / 2.0, (height() - grid.height()) / 2.0);
    for (int i = 0; i < m_values.size(); ++i) {
        const QPointF cell = origin + QPointF((i % columns) * (cellSide + gap), (i / columns) * (cellSide + gap));
        painter.setBrush(Color::withOpacity(m_color, cellOpacity(m_values.at(i))));
        painter.drawRoundedRect(QRectF(cell, QSizeF(cellSide, cellSide)), 3, 3);
    }
}
