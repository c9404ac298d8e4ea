/*
 * Draws one line of the layers list from values copied out of a node when the row is made. The row
 * keeps the node's id but no pointer to it, so it stays valid after the node is gone, and it does
 * not follow later changes: a new row has to be made for them. The size hints, titleRect and
 * paintEvent share contentLeft and symbolSide, so a change to the spacing must keep the three in
 * step.
 */
#include "design-screen/LayerRow.h"

#include "chrome/SymbolIcons.h"
#include "design-screen/SpecTextFonts.h"
#include "design-screen/LayersView.h"
#include "design/SpecNode.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QString FarMarkSymbol = QStringLiteral("eye.slash");

} // namespace

LayerRow::LayerRow(const SpecNode &node, int depth, bool selected, const Look &look, QWidget *parent)
    : QAbstractButton(parent)
    , m_nodeID(node.id())
    , m_depth(depth)
    , m_selected(selected)
    , m_symbol(LayersView::kindSymbol(node.type()))
    , m_far(node.isFarOffset())
    , m_look(look)
{
    setObjectName(QStringLiteral("layerRow"));
    // The accessible name is taken from the text just set, so it is the full title even when the
    // painted one is elided.
    setText(oneLine(node.layerTitle()));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Characters are swapped one for one, so the length stays the same and "\r\n" becomes two spaces.
// A break left in the text would make drawText start a second line.
QString LayerRow::oneLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c == u'\v' || c == u'\f')
            c = u' ';
    }
    return line;
}

// A node at depth 2 starts at 8 + 2 * 16 = 40 pixels.
int LayerRow::contentLeft() const
{
    return HorizontalPadding + m_depth * IndentPerLevel;
}

QFont LayerRow::titleFont() const
{
    return SpecTextFonts::system(TitlePointSize);
}

int LayerRow::symbolSide(double pointSize)
{
    return QFontInfo(SpecTextFonts::system(pointSize)).pixelSize();
}

QSize LayerRow::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    const int line = std::max(SymbolFrame, metrics.height());
    // Room for the far mark is counted whether or not the row has one. The title rectangle gives
    // that room back to the title when there is no mark.
    const int width = contentLeft() + SymbolFrame + Spacing + metrics.horizontalAdvance(text()) + Spacing
                      + symbolSide(FarMarkPointSize) + HorizontalPadding;
    return {width, line + 2 * VerticalPadding};
}

// The title is left out of the minimum width, so a narrow list can shrink the row and have the
// title elided.
QSize LayerRow::minimumSizeHint() const
{
    return {contentLeft() + SymbolFrame + HorizontalPadding, sizeHint().height()};
}

// At width 300 and depth 1 the title runs from 8 + 16 + 18 + 8 = 50 to 292, so it gets 242 pixels.
// A 14 pixel mark moves the right edge to 270 and leaves 220. Deep rows in a narrow list would
// give a negative width, hence the clamp to 0.
QRect LayerRow::titleRect() const
{
    const int left = contentLeft() + SymbolFrame + Spacing;
    const int right = width() - HorizontalPadding - (m_far ? symbolSide(FarMarkPointSize) + Spacing : 0);
    return {left, 0, std::max(0, right - left), height()};
}

QString LayerRow::shownTitle() const
{
    return QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, titleRect().width());
}

void LayerRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
        painter.fillPath(fill, m_look.accent);
    }
    const QColor ink = m_selected ? QColor(Qt::black) : m_look.text;
    const QColor symbolInk = m_selected ? QColor(Qt::black) : m_look.accent;
    const qreal ratio = devicePixelRatioF();

    const int symbol = symbolSide(SymbolPointSize);
    // Centres the symbol in its frame, so titles line up whatever the symbol's size: a 14 pixel
    // symbol starts 2 pixels into the 18 pixel frame.
    const QPoint symbolAt(contentLeft() + (SymbolFrame - symbol) / 2, (height() - symbol) / 2);
    painter.drawPixmap(symbolAt, SymbolIcons::pixmap(m_symbol, symbolInk, symbol, ratio));

    painter.setFont(titleFont());
    painter.setPen(ink);
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());

    if (m_far) {
        const QColor markInk = m_selected ? QColor(Qt::black) : m_look.farMark;
        const int mark = symbolSide(FarMarkPointSize);
        const QPoint markAt(width() - HorizontalPadding - mark, (height() - mark) / 2);
        painter.drawPixmap(markAt, SymbolIcons::pixmap(FarMarkSymbol, markInk, mark, ratio));
    }
}
