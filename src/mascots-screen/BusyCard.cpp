/*
 * Paints a rounded card in the theme's current colours, read at each repaint, while a graphics
 * effect set up once adds the shadow; an appearance change only triggers a repaint.
 */
#include "mascots-screen/BusyCard.h"

#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

BusyCard::BusyCard(ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 102));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void BusyCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette = m_theme.palette();
    QColor stroke = Color::fromHex(palette.accent);
    stroke.setAlphaF(0.35);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(Color::fromHex(palette.surface));
    // Half a pixel in, the 1-pixel line fills whole edge pixels and is not cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}
