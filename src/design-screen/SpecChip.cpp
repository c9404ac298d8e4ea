/*
 * Implements a capsule-shaped button whose fill and text colour follow a selected flag. The flag
 * is set from outside through setSelected: a click emits the usual button signal but does not
 * change it here.
 */
#include "design-screen/SpecChip.h"

#include "core/AssignIfChanged.h"
#include "design-screen/SpecTextFonts.h"

#include <QPainter>

SpecChip::SpecChip(const QString &text, const QColor &color, QWidget *parent) : QAbstractButton(parent), m_color(color)
{
    setText(text);
    setFont(SpecTextFonts::system(14, SpecFontWeight::semibold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SpecChip::setSelected(bool selected)
{
    // An unchanged flag returns before the repaint, which matters when a whole row of chips is
    // refreshed at once.
    if (!assignIfChanged(m_selected, selected))
        return;
    update();
}

QColor SpecChip::backgroundColor() const
{
    if (m_selected)
        return m_color;
    QColor gray(Qt::gray);
    gray.setAlphaF(0.15);
    return gray;
}

QSize SpecChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The additions leave room around the centred text; a text height of 17 makes the chip 33
    // high.
    return QSize(metrics.horizontalAdvance(text()) + 33, metrics.height() + 16);
}

void SpecChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    // A radius of half the height rounds the ends into full semicircles.
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    painter.setPen(m_selected ? QColor(Qt::white) : palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
