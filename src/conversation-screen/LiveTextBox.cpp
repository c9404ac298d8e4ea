#include "conversation-screen/LiveTextBox.h"

#include "conversation-screen/SystemColors.h"
#include "mascots-screen/AgentAvatar.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <utility>

LiveTextBox::LiveTextBox(Kind kind, MascotLinks links, ThemeStore &theme, QWidget *parent)
    : RoundedPanel(10, parent)
    , m_kind(kind)
{
    const bool reply = kind == Kind::reply;
    setObjectName(reply ? QStringLiteral("liveReplyBox") : QStringLiteral("thinkingStrip"));
    setContentsMargins(8, 4, 8, 4);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 6, 10, 0);
    row->setSpacing(6);
    if (reply) {
        auto *mascot = new AgentAvatar(AgentFeeling::Mood::working, 18, links, theme, this);
        mascot->setPokeOnDoubleTap(true);
        row->addWidget(mascot);
    }
    auto *label = new QLabel(reply ? tr("streaming…") : tr("💭 Thinking…"), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme.font(0.8));
    m_label = label;
    row->addWidget(label);
    row->addStretch(1);
    layout->addLayout(row);

    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setFont(theme.font(1.0));
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                              .arg(SystemColors::white(reply ? 0.9 : 0.65).name()));
    m_text->document()->setDocumentMargin(0);
    auto *textRow = new QVBoxLayout;
    textRow->setContentsMargins(10, 0, 10, 8);
    textRow->addWidget(m_text);
    layout->addLayout(textRow);
    restyle(theme);
    // A theme chosen while the box streams reaches it at once.
    connect(&theme, &ThemeStore::appearanceChanged, this, [this, &theme] { restyle(theme); });
    fitHeight();
}

void LiveTextBox::restyle(const ThemeStore &theme)
{
    const QColor tint = m_kind == Kind::reply ? Color::fromHex(theme.palette().accent) : SystemColors::purple();
    setColors(Color::fromHex(theme.palette().surface), withOpacity(tint, 0.3));
    m_label->setStyleSheet(textColorCss(withOpacity(tint, 0.85)));
}

QString LiveTextBox::shownTail(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype start = text.size() - limit;
    const qsizetype lineStart = text.indexOf(u'\n', start);
    if (lineStart >= 0 && lineStart + 1 < text.size())
        start = lineStart + 1;
    else if (text.at(start).isLowSurrogate())
        ++start;
    return text.mid(start);
}

void LiveTextBox::setText(const QString &text)
{
    // A hidden box lays nothing out: the live texts change on every poll,
    // and only the newest one is ever seen, once the box is shown.
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        m_waiting = shownTail(text);
        m_waitingLength = text.size();
        return;
    }
    m_waiting.reset();
    showTail(text.size(), shownTail(text));
}

void LiveTextBox::setVisible(bool visible)
{
    if (visible && m_waiting) {
        const QString shown = *std::exchange(m_waiting, std::nullopt);
        showTail(m_waitingLength, shown);
    }
    RoundedPanel::setVisible(visible);
}

void LiveTextBox::showTail(qsizetype fullLength, const QString &shown)
{
    if (!followOn(fullLength, shown))
        m_text->setPlainText(shown); // plain text: nothing the agent writes is read as markup
    m_fullLength = fullLength;
    fitHeight();
    // Keep the newest line in view once the box is full.
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

// A reply that grew only moves the shown window: what fell off the front is
// removed and the new end appended, so the box lays out only the lines that
// changed instead of the whole tail on every poll. False when the new text
// does not continue the shown one.
bool LiveTextBox::followOn(qsizetype fullLength, const QString &shown)
{
    const QString current = m_text->toPlainText();
    const qsizetype dropped = (fullLength - shown.size()) - (m_fullLength - current.size());
    if (dropped < 0 || dropped > current.size() || !shown.startsWith(QStringView(current).mid(dropped)))
        return false;
    const qsizetype kept = current.size() - dropped;
    if (dropped == 0 && kept == shown.size())
        return true; // unchanged
    QTextCursor cursor(m_text->document());
    cursor.beginEditBlock();
    if (dropped > 0) {
        cursor.setPosition(0);
        cursor.setPosition(int(dropped), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown.mid(kept)); // insertText never reads markup
    cursor.endEditBlock();
    return true;
}

QString LiveTextBox::text() const
{
    return m_waiting ? *m_waiting : m_text->toPlainText();
}

bool LiveTextBox::followsEnd() const
{
    const QScrollBar *bar = m_text->verticalScrollBar();
    return bar->value() == bar->maximum();
}

void LiveTextBox::fitHeight()
{
    const int maxHeight = m_kind == Kind::reply ? ReplyMaxHeight : ReasoningMaxHeight;
    // The plain-text layout measures its document in (wrapped) lines.
    const int lines = std::max(1, int(m_text->document()->documentLayout()->documentSize().height()));
    const int wanted = lines * QFontMetrics(m_text->font()).lineSpacing() + 2 * m_text->frameWidth() + 2;
    m_text->setFixedHeight(std::min(wanted, maxHeight));
}
