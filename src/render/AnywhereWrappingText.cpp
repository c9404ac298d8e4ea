/*
 * Shows read-only text in a text edit that asks its layout for the full height of its wrapped
 * text. The layout calls heightForWidth(), which sets the same text in a separate QTextDocument
 * and keeps the result per width in m_heights. That document must use the same font, zero margin
 * and wrap mode as the constructor gives the widget, or the height no longer fits what is drawn.
 * Whatever changes the text, the insets or the font has to clear m_heights.
 */
#include "render/AnywhereWrappingText.h"

#include <QEvent>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextOption>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>

namespace {
// A window resize sweeps through many widths; keep the table small.
constexpr qsizetype KeptHeights = 8;
} // namespace

AnywhereWrappingText::AnywhereWrappingText(const QString &text, QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::ClickFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setPlainText(text);
}

// Walks the line-break opportunities and measures the piece between each two, without the white
// space at its ends. For "ab cdef" the boundaries are 3 and 7, the pieces "ab " and "cdef" count 2
// and 4, and the result is 4. Lengths are UTF-16 units; at the end the finder returns -1, which
// ends the loop, and empty text gives 0.
qsizetype AnywhereWrappingText::longestUnbrokenRun(const QString &text)
{
    qsizetype longest = 0;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = breaks.toNextBoundary(); end > 0; end = breaks.toNextBoundary()) {
        longest = std::max(longest, QStringView(text).sliced(start, end - start).trimmed().size());
        start = end;
    }
    return longest;
}

void AnywhereWrappingText::setText(const QString &text)
{
    m_heights.clear();
    setPlainText(text);
    updateGeometry();
}

void AnywhereWrappingText::setInsets(int left, int right)
{
    setViewportMargins(left, 0, right, 0);
    m_heights.clear();
    updateGeometry();
}

int AnywhereWrappingText::heightForWidth(int width) const
{
    const auto known = m_heights.constFind(width);
    if (known != m_heights.constEnd())
        return *known;
    // The ninth distinct width empties the whole table rather than evicting one entry.
    if (m_heights.size() >= KeptHeights)
        m_heights.clear();
    const QMargins margins = contentsMargins() + viewportMargins();
    QTextDocument measured;
    measured.setUndoRedoEnabled(false);
    measured.setDefaultFont(font());
    measured.setDocumentMargin(0);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    measured.setDefaultTextOption(option);
    measured.setPlainText(toPlainText());
    // With insets of 10 and 20 and no other margins, a width of 300 leaves 270 for the text. At
    // least 1 is kept because a text width of -1 tells QTextDocument not to wrap at all.
    measured.setTextWidth(std::max(width - margins.left() - margins.right(), 1));
    // Rounded up, since a fraction lost here would clip the last line.
    const int height = qCeil(measured.size().height()) + margins.top() + margins.bottom();
    m_heights.insert(width, height);
    return height;
}

QSize AnywhereWrappingText::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize AnywhereWrappingText::minimumSizeHint() const
{
    const QMargins margins = contentsMargins() + viewportMargins();
    // A minimum width of 0 lets the layout make the widget narrower than its longest run.
    return {0, fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

void AnywhereWrappingText::wheelEvent(QWheelEvent *event)
{
    // Never taller than its text: it has nothing of its own to scroll.
    event->ignore();
}

void AnywhereWrappingText::changeEvent(QEvent *event)
{
    // The kept heights were measured with the old font or style, so they go before the base class
    // handles the change.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_heights.clear();
    QTextEdit::changeEvent(event);
}
