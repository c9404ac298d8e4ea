/*
 * Draws a line of text and animates the change from the previous text to the new one. setText
 * keeps both and runs the roll property from 0 to 1; each step goes through setRoll, which
 * repaints, and paintEvent splits the texts into shared ends and a changed middle. At 1 only the
 * new text is drawn.
 */
#include "mascots-screen/CountUpText.h"

#include "platform/ReduceMotion.h"

#include <QEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace {

// How many characters the two texts share at their start, and then at their end.
std::pair<qsizetype, qsizetype> sharedEnds(const QString &a, const QString &b)
{
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a.at(head) == b.at(head))
        ++head;
    // The tail may not reach into the head, or characters would count twice: from "11" to "111"
    // the head is 2 and the tail 0, leaving one "1" to roll in.
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a.at(a.size() - 1 - tail) == b.at(b.size() - 1 - tail))
        ++tail;
    return {head, tail};
}

} // namespace

CountUpText::CountUpText(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QPropertyAnimation(this, "roll", this))
{
    m_animation->setDuration(RollMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CountUpText::setText(const QString &text)
{
    if (text == m_text)
        return;
    // A roll still running is cut short, and the next one starts from its target text.
    m_animation->stop();
    m_previous = m_text;
    m_text = text;
    updateGeometry();
    const bool animated = isVisible() && !m_previous.isEmpty() && !reduceMotion();
    if (animated)
        m_animation->start();
    else
        setRoll(1.0);
    update();
}

void CountUpText::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void CountUpText::setRoll(qreal roll)
{
    m_roll = std::clamp(roll, 0.0, 1.0);
    update();
}

QSize CountUpText::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2, metrics.height()};
}

void CountUpText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void CountUpText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(m_color);
    const QFontMetricsF metrics(font());
    const double left = (width() - metrics.horizontalAdvance(m_text)) / 2.0;
    const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
    if (m_roll >= 1.0) {
        painter.drawText(QPointF(left, baseline), m_text);
        return;
    }
    const auto [head, tail] = sharedEnds(m_previous, m_text);
    const QString prefix = m_text.left(head);
    // From "128" to "138" the "1" and "8" stay, "3" comes in and "2" goes out.
    const QString incoming = m_text.mid(head, m_text.size() - head - tail);
    const QString outgoing = m_previous.mid(head, m_previous.size() - head - tail);
    const double middle = left + metrics.horizontalAdvance(prefix);
    painter.drawText(QPointF(left, baseline), prefix);
    // Placed after the new middle from the start, so the tail stays put during the roll.
    painter.drawText(QPointF(middle + metrics.horizontalAdvance(incoming), baseline), m_text.right(tail));
    const double rise = metrics.height() * 0.8;
    painter.setOpacity(1.0 - m_roll);
    // With a rise of 16, a roll of 0.25 puts the old part 4 up at opacity 0.75 and the new part 12
    // below at 0.25.
    painter.drawText(QPointF(middle, baseline - rise * m_roll), outgoing);
    painter.setOpacity(m_roll);
    painter.drawText(QPointF(middle, baseline + rise * (1.0 - m_roll)), incoming);
}
