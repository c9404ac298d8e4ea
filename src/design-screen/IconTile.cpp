/*
 * Draws a single symbol as a fixed-size button whose colours depend on whether it was created as
 * selected. Clicks come from QAbstractButton, which leaves all painting to this class.
 */
#include "design-screen/IconTile.h"

#include "design-screen/SpecSymbols.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

IconTile::IconTile(const QString &symbol, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("iconTile"));
    setFixedSize(Side, Side);
    setCursor(Qt::PointingHandCursor);
    // The tile shows no text, so the name is given to the tooltip and to assistive technology.
    setToolTip(symbol);
    setAccessibleName(symbol);
}

QColor IconTile::backgroundColour() const
{
    // The system's selection colour, not the sheet's tint.
    if (m_selected)
        return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    QColor gray(Qt::gray);
    gray.setAlphaF(0.12);
    return gray;
}

QColor IconTile::symbolColour() const
{
    return m_selected ? QColor(Qt::white) : palette().color(QPalette::WindowText);
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Corner, Corner);
    painter.fillPath(shape, backgroundColour());
    const QPixmap symbol = SpecSymbols::pixmap(m_symbol, symbolColour(), SymbolPoints, devicePixelRatioF());
    // Centring needs logical units: a pixmap 40 device pixels wide at ratio 2 counts as 20, which
    // puts it at (44 - 20) / 2 = 12.
    const QSizeF drawn = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0), symbol);
}
