/*
 * Keeps a one-line row in step with the composer model's queue of messages. A change in the queue
 * runs sync, which rewrites the count and then shows or hides the row, with a fade when the parent
 * is on screen. A change of appearance runs restyle, which redoes colours, font and icon. Clear
 * only asks the model to empty its inbox, so the row itself goes when sync next finds the queue
 * empty.
 */
#include "conversation-screen/QueuedNotesTray.h"

#include "chrome/SymbolIcons.h"
#include "chrome/Transition.h"
#include "conversation-model/TerminalViewModel.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

QueuedNotesTray::QueuedNotesTray(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_composerModel(vm.composer())
    , m_icon(new QLabel(this))
    , m_label(new QLabel(this))
    , m_clear(new QToolButton(this))
{
    setObjectName(QStringLiteral("queuedNotesTray"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(m_icon);
    m_label->setObjectName(QStringLiteral("queuedNotesText"));
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_label);
    row->addStretch(1);
    m_clear->setObjectName(QStringLiteral("clearQueuedNotes"));
    m_clear->setText(tr("Clear"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_clear);
    connect(m_clear, &QToolButton::clicked, this, [this] { m_composerModel.clearInbox(); });
    connect(&m_composerModel, &ComposerModel::queuedMessagesChanged, this, &QueuedNotesTray::sync);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &QueuedNotesTray::restyle);
    restyle();
    // The explicit hide matters even though a new widget counts as hidden: with an empty queue
    // sync returns early, and the tray would then appear along with its parent.
    hide(); // until a note waits
    sync();
}

QString QueuedNotesTray::text(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("1 message waiting — the agent reads it at its next step");
    return QStringLiteral("%1 messages waiting for the agent").arg(count);
}

void QueuedNotesTray::sync()
{
    const qsizetype count = m_composerModel.queuedMessages().size();
    const bool shown = count > 0;
    // The tray fading out keeps its last count.
    if (shown)
        m_label->setText(text(count));
    // Goes on only when the state must flip. Going from one message to two, isHidden() is false
    // and shown is true, so the new text is set and no second fade starts.
    if (isHidden() != shown)
        return;
    // Nobody could see a fade under a parent that is not on screen, so the state is set directly.
    if (!parentWidget() || !parentWidget()->isVisible())
        setVisible(shown);
    else if (shown)
        Transition::enter(m_vm.later(), this, Transition::Edge::none, Transition::ShortMs);
    else
        Transition::leave(m_vm.later(), this, Transition::Edge::none, Transition::ShortMs);
}

void QueuedNotesTray::restyle()
{
    const Palette palette = m_theme.palette();
    // Everything in the row, the Clear button too, is drawn in the accent at 85 %.
    const QColor tint = Color::withOpacity(Color::fromHex(palette.accent), ContentOpacity);
    // The tint is written with its alpha (HexArgb), since the plain colour name would drop the 85
    // %.
    setStyleSheet(QStringLiteral("#queuedNotesTray { background: %1; } QLabel, QToolButton { color: %2; }")
                      .arg(Color::hexString(Color::fromHex(palette.surface)), tint.name(QColor::HexArgb)));
    m_label->setFont(m_theme.font(0.8));
    // The icon is a bitmap with the tint drawn in, so it has to be made anew for each appearance.
    m_icon->setPixmap(SymbolIcons::pixmap(QStringLiteral("tray.full"), tint, 13, devicePixelRatioF()));
}
