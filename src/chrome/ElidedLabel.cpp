#include "chrome/ElidedLabel.h"

#include <QFontMetricsF>

#include <cmath>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text, Qt::TextElideMode mode)
{
    m_text = text;
    m_mode = mode;
    setToolTip(text);
    updateShown();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    // Rounded up: the cut compares the text's exact width with the room.
    const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text)));
    const QMargins margins = contentsMargins();
    return {textWidth + margins.left() + margins.right(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateShown();
}

void ElidedLabel::updateShown()
{
    setText(fontMetrics().elidedText(m_text, m_mode, qMax(0, contentsRect().width())));
}
