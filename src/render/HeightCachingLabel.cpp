#include "render/HeightCachingLabel.h"

#include <QEvent>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextOption>
#include <QtMath>

#include <algorithm>

namespace {

// A window resize sweeps through many widths; keep the table small.
constexpr qsizetype RememberedWidths = 8;
// From this length on a text wraps onto more than four lines at the width of
// 80 characters, where QLabel takes its first guess for good.
constexpr qsizetype LongTextChars = 400;
// The widest word is looked for among this many of the longest.
constexpr int MeasuredWords = 8;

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
    const int height = measuredApart() ? measuredHeight(width) : QLabel::heightForWidth(width);
    m_heights.insert(width, height);
    return height;
}

bool HeightCachingLabel::hintsFromHeights() const
{
    const QString shown = text();
    const bool plain
        = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown));
    return wordWrap() && plain && shown.size() >= LongTextChars && indent() <= 0;
}

// What QLabel adds around the text for a frame when no indent is set: the
// width of an "x", across and down for the sides the text is aligned to.
QSize HeightCachingLabel::frameIndent() const
{
    if (indent() == 0 || frameWidth() == 0)
        return QSize(0, 0);
    const int indentation = fontMetrics().horizontalAdvance(u'x') - 2 * margin();
    if (indentation <= 0)
        return QSize(0, 0);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    return QSize((align & (Qt::AlignLeft | Qt::AlignRight)) ? indentation : 0,
                 (align & (Qt::AlignTop | Qt::AlignBottom)) ? indentation : 0);
}

// A selectable label lays its text out on a document, which is what is
// measured apart; a plain one measures with its font and is left to it.
bool HeightCachingLabel::measuredApart() const
{
    constexpr Qt::TextInteractionFlags onDocument
        = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return hintsFromHeights() && (textInteractionFlags() & onDocument);
}

// The height QLabel gives: its text on a document set up as its own (the
// label's font, no margin, wrapped at words) at the width inside the margins.
int HeightCachingLabel::measuredHeight(int width) const
{
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin();
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(font());
    document.setDocumentMargin(0);
    QTextOption option;
    option.setAlignment(alignment());
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setPlainText(text());
    document.setTextWidth(std::max(width - extra - margins.left() - margins.right(), 0));
    const int height = qCeil(document.size().height()) + extra + margins.top() + margins.bottom();
    return std::max(height, minimumHeight());
}

// The width of 80 characters, as QLabel guesses, and the height there.
QSize HeightCachingLabel::sizeHint() const
{
    if (!hintsFromHeights())
        return QLabel::sizeHint();
    if (m_sizeHint.isEmpty()) {
        ensurePolished();
        const int width = std::min(fontMetrics().averageCharWidth() * 80, maximumWidth());
        m_sizeHint = QSize(width, heightForWidth(width)).expandedTo(minimumSize());
    }
    return m_sizeHint;
}

// As narrow as the widest word, as high as the text's own lines.
QSize HeightCachingLabel::minimumSizeHint() const
{
    if (!hintsFromHeights())
        return QLabel::minimumSizeHint();
    if (m_minimumSizeHint.isEmpty()) {
        ensurePolished();
        const QMargins margins = contentsMargins();
        const QSize indentation = frameIndent();
        const int extraWidth = margins.left() + margins.right() + 2 * margin() + indentation.width();
        const int extraHeight = margins.top() + margins.bottom() + 2 * margin() + indentation.height();
        const int lines = int(text().count(u'\n')) + 1;
        const int height = std::min(sizeHint().height(), lines * fontMetrics().lineSpacing() + extraHeight);
        m_minimumSizeHint = QSize(widestWordWidth() + extraWidth, height);
    }
    return m_minimumSizeHint;
}

// The widest stretch the text may not be broken inside, found among the
// longest ones by the same line-break rules the layout follows.
int HeightCachingLabel::widestWordWidth() const
{
    const QString shown = text();
    QList<QStringView> longest;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
    qsizetype start = 0;
    for (qsizetype end = breaks.toNextBoundary(); end > 0; end = breaks.toNextBoundary()) {
        const QStringView piece = QStringView(shown).sliced(start, end - start).trimmed();
        start = end;
        const auto place = std::find_if(longest.begin(), longest.end(),
                                        [&](QStringView kept) { return kept.size() < piece.size(); });
        if (longest.size() < MeasuredWords || place != longest.end()) {
            longest.insert(place, piece);
            if (longest.size() > MeasuredWords)
                longest.removeLast();
        }
    }
    int widest = 0;
    const QFontMetrics metrics = fontMetrics();
    for (QStringView piece : std::as_const(longest))
        widest = std::max(widest, metrics.horizontalAdvance(piece.toString()));
    return widest;
}

void HeightCachingLabel::forgetSizes()
{
    m_heights.clear();
    m_sizeHint = QSize();
    m_minimumSizeHint = QSize();
}

void HeightCachingLabel::setText(const QString &text)
{
    forgetSizes();
    QLabel::setText(text);
}

void HeightCachingLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        forgetSizes();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}
