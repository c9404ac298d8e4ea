/*
 * Builds one clickable card from three stacked labels over a hand-painted background. The
 * constructor makes the labels once from its arguments, and the button base class handles presses
 * and clicks. Painting reads the pressed and focus state afresh each time, and the child labels
 * are then drawn on top.
 */
#include "design-screen/TemplateCell.h"

#include "chrome/SymbolIcons.h"
#include "design-screen/SpecTextFonts.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

TemplateCell::TemplateCell(const QString &icon, const QString &name, const QString &blurb, const QColor &tint,
                           QWidget *parent)
    : QAbstractButton(parent), m_name(name)
{
    setCursor(Qt::PointingHandCursor);
    // Not drawn by paintEvent; it gives the button a name for accessibility tools.
    setText(name);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(Padding, Padding, Padding, Padding);
    stack->setSpacing(Spacing);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(SymbolIcons::pixmap(icon, tint, IconSize, devicePixelRatioF()));
    stack->addWidget(symbol);
    auto *title = new QLabel(name, this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(SpecTextFonts::font(SpecTextStyle::subheadline, SpecFontWeight::bold));
    stack->addWidget(title);
    auto *text = new QLabel(blurb, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true); // never cut short
    text->setFont(SpecTextFonts::font(SpecTextStyle::caption2));
    // A copy of the label's own palette, so the blurb keeps its text hue and only drops to 60 %
    // opacity.
    QPalette faded = text->palette();
    QColor ink = faded.color(QPalette::WindowText);
    ink.setAlphaF(0.6);
    faded.setColor(QPalette::WindowText, ink);
    text->setPalette(faded);
    stack->addWidget(text);
    stack->addStretch(1);
    // The labels leave clicks to the cell.
    for (QLabel *label : {symbol, title, text})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The wrapped blurb makes the height depend on the width: a narrower cell needs more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TemplateCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::gray;
    // Doubles the gray while the button is held, as the feedback for a press.
    fill.setAlphaF(isDown() ? 0.24 : 0.12);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), Radius, Radius);
    painter.fillPath(card, fill);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawPath(card);
    }
}
