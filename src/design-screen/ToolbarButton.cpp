/*
 * Draws a toolbar button by hand from a symbol, a caption and one tint. Size hint and painting
 * share the same measurements, captionFont and symbolSide, so a change to either moves both
 * together. Changes of tint or enabled state lead to a repaint, which takes its opacity from
 * shownOpacity.
 */
#include "design-screen/ToolbarButton.h"

#include "chrome/SymbolIcons.h"
#include "core/AssignIfChanged.h"
#include "design-screen/SpecTextFonts.h"
#include "theme/Color.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

ToolbarButton::ToolbarButton(const QString &symbol, const QString &caption, const QColor &tint, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_tint(tint)
{
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, but a click does not take the keyboard focus from where the user was
    // working.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(caption);
}

void ToolbarButton::setTint(const QColor &tint)
{
    if (!assignIfChanged(m_tint, tint))
        return;
    update();
}

double ToolbarButton::shownOpacity() const
{
    return isEnabled() ? 1.0 : DisabledOpacity;
}

QFont ToolbarButton::captionFont() const
{
    return SpecTextFonts::system(CaptionPointSize, SpecFontWeight::semibold);
}

int ToolbarButton::symbolSide() const
{
    // QFontInfo reports the font really in use, which turns the point size into pixels for the
    // square symbol.
    return QFontInfo(SpecTextFonts::system(SymbolPointSize, SpecFontWeight::semibold)).pixelSize();
}

QSize ToolbarButton::sizeHint() const
{
    const QFontMetrics metrics(captionFont());
    const int width = std::max(symbolSide(), metrics.horizontalAdvance(text()));
    // A 20 pixel symbol over a caption 34 wide and 11 high gives 34 + 16 = 50 by 20 + 3 + 11 + 12
    // = 46.
    return {width + 2 * HorizontalPadding, symbolSide() + Spacing + metrics.height() + 2 * VerticalPadding};
}

void ToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything painted below, so box, focus outline, symbol and caption fade
    // together.
    painter.setOpacity(shownOpacity());

    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), CornerRadius, CornerRadius);
    painter.fillPath(box, Color::withOpacity(m_tint, FillOpacity));
    if (hasFocus()) {
        painter.setPen(QPen(m_tint, 1));
        painter.drawPath(box);
    }

    const QFontMetrics metrics(captionFont());
    // The hinted height without its padding: at 46 pixels the content is 34, so top comes to 6,
    // which is VerticalPadding. Extra height is split above and below.
    const int contentHeight = symbolSide() + Spacing + metrics.height();
    const int top = (height() - contentHeight) / 2;
    const QPixmap symbol = SymbolIcons::pixmap(m_symbol, m_tint, symbolSide(), devicePixelRatioF());
    painter.drawPixmap(QPoint((width() - symbolSide()) / 2, top), symbol);
    painter.setFont(captionFont());
    painter.setPen(m_tint);
    painter.drawText(QRect(0, top + symbolSide() + Spacing, width(), metrics.height()), Qt::AlignCenter, text());
}

void ToolbarButton::changeEvent(QEvent *event)
{
    // shownOpacity depends on the enabled state.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}
