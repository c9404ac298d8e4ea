#include "render/StreamingText.h"

#include "render/KeptLayoutLabel.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The ends of the text's character clusters: a revealed part is then one
// prefix of the text, not thousands of pieces joined again on every frame.
QList<qsizetype> clusterEnds(const QString &text)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            ends.append(end);
        start = end;
    }
    return ends;
}

// How many characters `now` lost from the front of `before` when it goes on
// with all the rest of it (the shown tail of a growing text); 0 otherwise.
qsizetype droppedFront(const QString &before, const QString &now)
{
    if (before.isEmpty() || now.startsWith(before))
        return 0;
    // A few places where the new text's start recurs, so a repetitive text
    // costs no more than a few comparisons of its length.
    const QStringView probe = QStringView(now).left(64);
    qsizetype at = before.indexOf(probe, 1);
    for (int tries = 0; at > 0 && tries < 8; ++tries, at = before.indexOf(probe, at + 1)) {
        if (now.startsWith(QStringView(before).mid(at)))
            return at;
    }
    return 0;
}

StreamingText::Clock steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->nsecsElapsed() / 1e9; };
}
} // namespace

StreamingText::StreamingText(const QString &text, const QFont &font, const QColor &color, double rate, double maxLag,
                             QWidget *parent, Clock clock)
    : QWidget(parent)
    , m_text(text)
    , m_clusterEnds(clusterEnds(text))
    , m_reveal(rate, maxLag, 0)
    , m_clock(clock ? std::move(clock) : steadyClock())
    , m_label(new KeptLayoutLabel(this))
    , m_timer(new QTimer(this))
{
    m_reveal = StreamingReveal(rate, maxLag, m_clock());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label->setObjectName(QStringLiteral("streamingLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label);
    setTextFont(font);
    setColor(color);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, &StreamingText::frame);
}

// Frames run only while the text is on screen; a hidden one (a kept panel
// between runs) would wake the window sixty times a second for nothing.
void StreamingText::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void StreamingText::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void StreamingText::setText(const QString &text)
{
    if (text == m_text)
        return;
    const bool frontDropped = droppedFront(m_text, text) > 0;
    m_text = text;
    m_clusterEnds = clusterEnds(text);
    m_shownClusters = -1;
    // A longer reply's shown tail moves on: what was shown stays, not cleared
    // and revealed again from its start. It shows as many characters as
    // before, so the text keeps its height instead of losing the rows of
    // what fell off and taking them back a frame later.
    if (frontDropped)
        m_reveal.frontDropped(m_clusterEnds.size());
    else
        m_reveal.textChanged(m_clusterEnds.size());
}

void StreamingText::setColor(const QColor &color)
{
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, color);
    m_label->setPalette(palette);
}

void StreamingText::setBackgroundColor(const QColor &color)
{
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::Window, color);
    m_label->setPalette(palette);
    m_label->setBackgroundRole(QPalette::Window);
    m_label->setAutoFillBackground(true);
}

void StreamingText::setTextFont(const QFont &font)
{
    m_label->setFont(font);
}

QString StreamingText::visibleText() const
{
    return m_label->text();
}

void StreamingText::frame()
{
    const qsizetype visible = std::min(m_reveal.advance(m_clusterEnds.size(), m_clock()), m_clusterEnds.size());
    // A frame with nothing new to reveal leaves the label (and its layout) alone.
    if (visible == m_shownClusters)
        return;
    m_shownClusters = visible;
    const QString prefix = visible > 0 ? m_text.first(m_clusterEnds.at(visible - 1)) : QString();
    m_label->showText(prefix);
}

void StreamingText::setSelectable(bool selectable)
{
    m_label->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

bool StreamingText::isSelectable() const
{
    return m_label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}
