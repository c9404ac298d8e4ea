#include "render/KeptLayoutLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>
#include <QtMath>

namespace {

// The paragraphs QPainter's text drawing makes of a label's text: a line
// break ends one, a carriage return is a space.
QStringList paragraphsOf(QString text)
{
    text.replace(u'\r', u' ');
    return text.split(u'\n');
}

} // namespace

KeptLayoutLabel::KeptLayoutLabel(QWidget *parent)
    : HeightCachingLabel(QString(), parent)
{
}

KeptLayoutLabel::~KeptLayoutLabel() = default;

bool KeptLayoutLabel::drawsItself() const
{
    const QString shown = text();
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown));
    const QFont shownFont = font();
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    return !shown.isEmpty() && plain && wordWrap() && isEnabled() && textInteractionFlags() == Qt::NoTextInteraction
           && (indent() == 0 || (indent() < 0 && frameWidth() == 0)) && !shown.isRightToLeft()
           && !shown.contains(u'\x9c') && (align & Qt::AlignLeft) && (align & Qt::AlignTop) && !shownFont.underline()
           && !shownFont.strikeOut() && !shownFont.overline();
}

// Where QLabel draws its text: inside the contents and the margin.
QRect KeptLayoutLabel::textRect() const
{
    const int inset = margin();
    return contentsRect().adjusted(inset, inset, -inset, -inset);
}

// Lines go one under another as QPainter places them: each on a whole pixel,
// with the font's leading between them.
void KeptLayoutLabel::layOut(int lineWidth) const
{
    lineWidth = std::max(lineWidth, 0);
    const QString shown = text();
    if (lineWidth == m_laidWidth && shown == m_laidText)
        return;
    const QFont shownFont = font();
    // Paragraphs repeat (blank lines, a line of output printed again): each layout is taken once.
    QMultiHash<QString, std::shared_ptr<QTextLayout>> kept;
    if (lineWidth == m_laidWidth) {
        for (const Paragraph &paragraph : std::as_const(m_paragraphs))
            kept.insert(paragraph.text, paragraph.layout);
    }
    m_paragraphs.clear();
    m_laidText = shown;
    m_laidWidth = lineWidth;
    m_laidNaturalWidth = 0;
    const QFontMetricsF metrics(shownFont);
    if (shown.isEmpty()) {
        m_laidHeight = metrics.height();
        return;
    }
    const qreal leading = metrics.leading();
    qreal height = -leading;
    for (const QString &part : paragraphsOf(shown)) {
        std::shared_ptr<QTextLayout> layout;
        if (const auto found = kept.find(part); found != kept.end()) {
            layout = found.value();
            kept.erase(found);
        } else {
            layout = std::make_shared<QTextLayout>(part, shownFont);
            QTextOption option;
            option.setTextDirection(Qt::LeftToRight);
            option.setAlignment(Qt::AlignLeft);
            // QLabel expands tabs to stops eight x-widths apart.
            option.setTabStopDistance(qRound(metrics.horizontalAdvance(u'x') * 8));
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine())
                line.setLineWidth(lineWidth);
            layout->endLayout();
            ++m_paragraphsLaidOut;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            height = qCeil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            m_laidNaturalWidth = std::max(m_laidNaturalWidth, line.naturalTextWidth());
        }
        m_paragraphs.append(Paragraph{part, std::move(layout)});
    }
    m_laidHeight = height;
}

// The height QLabel gives: its text's bounding box at the width inside the
// margins, and the margins around it.
int KeptLayoutLabel::heightForWidth(int width) const
{
    if (width < 0 || !drawsItself())
        return HeightCachingLabel::heightForWidth(width);
    if (minimumWidth() > 0)
        width = std::max(width, minimumWidth());
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin();
    layOut(width - extra - margins.left() - margins.right());
    const int height = qCeil(m_laidHeight) + extra + margins.top() + margins.bottom();
    return std::max(height, minimumHeight());
}

void KeptLayoutLabel::paintEvent(QPaintEvent *event)
{
    if (!drawsItself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    if (text().isEmpty())
        return;
    const QRect area = textRect();
    layOut(area.width());
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    // A text taller or wider than its place is cut at its edges.
    if (!QRectF(area).contains(QRectF(area.x(), area.y(), m_laidNaturalWidth, m_laidHeight)))
        painter.setClipRect(area, Qt::IntersectClip);
    const QRectF exposed = event->rect();
    for (const Paragraph &paragraph : std::as_const(m_paragraphs)) {
        const QRectF bounds = paragraph.layout->boundingRect().translated(area.topLeft());
        if (bounds.bottom() < exposed.top() || bounds.top() > exposed.bottom())
            continue;
        for (int i = 0; i < paragraph.layout->lineCount(); ++i)
            paragraph.layout->lineAt(i).draw(&painter, area.topLeft());
    }
}

void KeptLayoutLabel::forgetLayout()
{
    m_paragraphs.clear();
    m_laidText.clear();
    m_laidWidth = -1;
}

void KeptLayoutLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetLayout();
    HeightCachingLabel::changeEvent(event);
}
