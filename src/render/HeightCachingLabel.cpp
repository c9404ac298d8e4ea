#include "render/HeightCachingLabel.h"

#include <QEvent>

namespace {

// A window resize sweeps through many widths; keep the table small.
constexpr qsizetype RememberedWidths = 8;

} // namespace

HeightCachingLabel::HeightCachingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

int HeightCachingLabel::heightForWidth(int width) const
{
    const auto known = m_heights.constFind(width);
    if (known != m_heights.constEnd())
        return *known;
    if (m_heights.size() >= RememberedWidths)
        m_heights.clear();
    const int height = QLabel::heightForWidth(width);
    m_heights.insert(width, height);
    return height;
}

void HeightCachingLabel::setText(const QString &text)
{
    m_heights.clear();
    QLabel::setText(text);
}

void HeightCachingLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        m_heights.clear();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}
