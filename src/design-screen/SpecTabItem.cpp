/*
 * A button that paints itself as a symbol above a centred label, both in the one colour
 * shownColor() picks from the selected state. That state is set from outside through
 * setSelected(); painting does not look at the button's own checked state.
 */
#include "design-screen/SpecTabItem.h"

#include "core/AssignIfChanged.h"
#include "design-screen/SpecSymbols.h"
#include "design-screen/SpecTextFonts.h"

#include <QPainter>

SpecTabItem::SpecTabItem(const QString &icon, const QString &label, const QColor &color, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color)
{
    setText(label);
    setFont(SpecTextFonts::system(10));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SpecTabItem::setSelected(bool selected)
{
    if (!assignIfChanged(m_selected, selected))
        return;
    update();
}

QColor SpecTabItem::shownColor() const
{
    return m_selected ? m_color : palette().color(QPalette::PlaceholderText);
}

QSize SpecTabItem::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Symbol side, gap and one text line; paintEvent starts the label at the same 20 + 2, so these
    // numbers must change together.
    return QSize(qMax(24, metrics.horizontalAdvance(text())), 20 + 2 + metrics.height());
}

void SpecTabItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = shownColor();
    const QPixmap symbol = SpecSymbols::pixmap(m_icon, color, 20, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - 20) / 2.0, 0), symbol);
    painter.setPen(color);
    painter.drawText(QRect(0, 22, width(), height() - 22), Qt::AlignHCenter | Qt::AlignTop, text());
}
