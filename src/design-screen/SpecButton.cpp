/*
 * Implements a button that paints its own shape and title in one of four looks. The look is set at
 * construction and decides the font, the padding and what paintEvent draws, while the enabled
 * state only changes the opacity. The size hint comes from the title and padding, and the fixed
 * size policy keeps layouts from stretching the button.
 */
#include "design-screen/SpecButton.h"

#include "design-screen/SpecTextFonts.h"
#include "theme/Color.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

SpecButton::SpecButton(const QString &title, Look look, const QColor &tint, QWidget *parent)
    : QAbstractButton(parent), m_look(look), m_tint(tint)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFont(look == Look::link ? SpecTextFonts::system(15) : SpecTextFonts::system(15, SpecFontWeight::semibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal SpecButton::shownOpacity() const
{
    if (isEnabled())
        return 1.0;
    return m_look == Look::filled ? 0.35 : 0.4;
}

QMargins SpecButton::padding() const
{
    return m_look == Look::link ? QMargins() : QMargins(16, 10, 16, 10);
}

// The padding must match what paintEvent leaves around the centred title. A filled button with a
// title 60 wide and 18 high asks for 60 + 16 + 16 + 1 = 93 by 18 + 10 + 10 = 38.
QSize SpecButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins pad = padding();
    return QSize(metrics.horizontalAdvance(text()) + pad.left() + pad.right() + 1,
                 metrics.height() + pad.top() + pad.bottom());
}

void SpecButton::changeEvent(QEvent *event)
{
    // The opacity depends on the enabled state, so a change needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void SpecButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor shown = Color::withOpacity(m_tint, shownOpacity());
    QPainterPath shape;
    // The inset is half of the 1.5 pen width, so the outline is not cut off at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    QColor titleColor = shown;
    switch (m_look) {
    case Look::filled:
        painter.fillPath(shape, shown);
        // Only the fill is dimmed when disabled; the title on it stays solid black.
        titleColor = Qt::black;
        break;
    case Look::bordered:
        painter.setPen(QPen(shown, 1.5));
        painter.drawPath(shape);
        break;
    case Look::plain:
        break;
    case Look::link:
        titleColor = QColor(10, 132, 255);
        break;
    }
    painter.setPen(titleColor);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
