#include "app/RailButton.h"

#include "chrome/SymbolIcons.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QPainter>
#include <QPainterPath>

RailButton::RailButton(ThemeStore &theme, const QString &symbol, const QString &title, QWidget *parent)
    : QToolButton(parent)
    , m_theme(theme)
    , m_symbol(symbol)
{
    setToolTip(title);
    setAccessibleName(title);
    setFixedSize(Width, Height);
    setCheckable(true);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    connect(&m_theme, &ThemeStore::themeChanged, this, qOverload<>(&QWidget::update));
}

QColor RailButton::symbolColor() const
{
    const Palette palette = m_theme.palette();
    if (isChecked())
        return Color::fromHex(palette.accent);
    QColor plain = Color::fromHex(palette.plain);
    plain.setAlphaF(0.6);
    return plain;
}

void RailButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        QColor tint = Color::fromHex(m_theme.palette().accent);
        tint.setAlphaF(0.22);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, tint);
    }
    const QPixmap symbol = SymbolIcons::pixmap(m_symbol, symbolColor(), SymbolSize, devicePixelRatioF());
    const QSize size = symbol.deviceIndependentSize().toSize();
    painter.drawPixmap(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
}
