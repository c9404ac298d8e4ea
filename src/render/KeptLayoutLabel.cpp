#include "render/KeptLayoutLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOption>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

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
    // Growing or shrinking in height moves no line: Qt repaints only the strip
    // that comes into view (resizeEvent repaints the rest when it must).
    setAttribute(Qt::WA_StaticContents);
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

// QLabel repaints all of itself for any new text; a streamed text changes
// at its end, and a long one loses its first paragraphs as it grows.
void KeptLayoutLabel::showText(const QString &shown)
{
    if (shown == text())
        return;
    const QRect area = textRect();
    const bool kept = drawsItself() && isVisible() && updatesEnabled() && m_laidText == text()
                      && m_laidWidth == std::max(area.width(), 0);
    if (!kept) {
        setText(shown);
        return;
    }
    const QList<Paragraph> before = m_paragraphs;
    const qreal heightBefore = m_laidHeight;
    // The lines' places before the new layout moves the ones it keeps.
    QList<qreal> topsBefore;
    topsBefore.reserve(before.size());
    for (const Paragraph &paragraph : before)
        topsBefore.append(paragraph.layout->lineCount() > 0 ? paragraph.layout->lineAt(0).y() : 0);
    setTextQuietly(shown);
    if (!drawsItself()) {
        update();
        return;
    }
    layOut(area.width());
    int scrolledBy = 0;
    const QRegion changed = changedSince(before, topsBefore, heightBefore, scrolledBy);
    if (scrolledBy > 0)
        scroll(0, -scrolledBy, QRect(area.left(), area.top(), area.width(), height() - area.top()));
    update(changed);
}

// QLabel::setText without the repaint of the whole label it asks for.
void KeptLayoutLabel::setTextQuietly(const QString &shown)
{
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(shown);
    setAttribute(Qt::WA_UpdatesDisabled, false);
}

// What the new layout shows differently from `before`, in the label's
// coordinates, once what it kept has moved up by `scrolledBy` pixels: the
// first paragraphs it dropped. Lines are on whole pixels, so the kept ones
// move by exactly that much.
QRegion KeptLayoutLabel::changedSince(const QList<Paragraph> &before, const QList<qreal> &topsBefore,
                                      qreal heightBefore, int &scrolledBy) const
{
    qsizetype dropped = 0;
    if (!before.isEmpty() && !m_paragraphs.isEmpty() && before.first().layout != m_paragraphs.first().layout) {
        const auto first = std::find_if(before.begin(), before.end(), [&](const Paragraph &paragraph) {
            return paragraph.layout == m_paragraphs.first().layout;
        });
        if (first != before.end())
            dropped = first - before.begin();
    }
    scrolledBy = dropped > 0 ? qRound(topsBefore.at(dropped)) : 0;
    qsizetype same = 0;
    while (same < m_paragraphs.size() && dropped + same < before.size()
           && m_paragraphs.at(same).layout == before.at(dropped + same).layout)
        ++same;
    qreal top = m_laidHeight;
    if (same < m_paragraphs.size()) {
        const QTextLayout *now = m_paragraphs.at(same).layout.get();
        top = now->lineCount() > 0 ? now->lineAt(0).y() : top;
        if (dropped + same < before.size()) {
            // A paragraph that grew keeps its lines up to the one it now continues.
            const QTextLayout *was = before.at(dropped + same).layout.get();
            const QString &oldText = before.at(dropped + same).text;
            const QString &newText = m_paragraphs.at(same).text;
            qsizetype common = 0;
            while (common < oldText.size() && common < newText.size() && oldText.at(common) == newText.at(common))
                ++common;
            for (int i = 0; i < now->lineCount() && i < was->lineCount(); ++i) {
                const QTextLine line = now->lineAt(i);
                const QTextLine old = was->lineAt(i);
                if (line.textStart() != old.textStart() || line.textLength() != old.textLength()
                    || line.textStart() + line.textLength() >= common)
                    break;
                top = i + 1 < now->lineCount() ? now->lineAt(i + 1).y() : line.y() + line.height();
            }
        }
    }
    const qreal bottom = std::max(m_laidHeight, heightBefore - scrolledBy);
    if (bottom <= top)
        return {};
    const QRect area = textRect();
    const int from = qFloor(top);
    return QRegion(area.left(), area.top() + from, area.width(), qCeil(bottom) - from).intersected(rect());
}

// A new width wraps the text anew; a frame or a text QLabel draws may sit
// at the bottom edge or be centred.
void KeptLayoutLabel::resizeEvent(QResizeEvent *event)
{
    HeightCachingLabel::resizeEvent(event);
    if (event->size().width() != event->oldSize().width() || !drawsItself() || frameWidth() > 0)
        update();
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
