#include "conversation-screen/HeaderBar.h"

#include "chrome/SymbolIcons.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/TerminalViewModel.h"
#include "core/LaterSync.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {
constexpr double DisabledOpacity = 0.35;
} // namespace

HeaderBar::HeaderBar(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_history(new QToolButton(this))
    , m_help(new QToolButton(this))
    , m_newChat(new QToolButton(this))
{
    setObjectName(QStringLiteral("headerBar"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(14);
    m_history->setObjectName(QStringLiteral("historyButton"));
    m_history->setText(tr("History"));
    m_help->setObjectName(QStringLiteral("helpButton"));
    m_help->setAccessibleName(tr("Help"));
    m_help->setToolTip(tr("Help"));
    m_newChat->setObjectName(QStringLiteral("newChatButton"));
    m_newChat->setText(tr("New chat"));
    for (QToolButton *button : {m_history, m_help, m_newChat}) {
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolButtonStyle(button == m_help ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
    row->addWidget(m_history);
    row->addStretch(1);
    row->addWidget(m_help);
    row->addWidget(m_newChat);

    connect(m_history, &QToolButton::clicked, this, &HeaderBar::historyRequested);
    connect(m_help, &QToolButton::clicked, this, &HeaderBar::helpRequested);
    connect(m_newChat, &QToolButton::clicked, this, [this] { m_vm.agentRun().startNewConversation(); });
    if (ConversationStore *conversations = m_vm.services().conversations)
        connect(conversations, &ConversationStore::conversationsChanged, this, &HeaderBar::sync);
    // A sent line and the run it starts come with costlier work: the header
    // follows them a pass later.
    auto *later = new LaterSync(m_vm.later(), this, [this] { sync(); });
    connect(&m_vm.agentRun(), &AgentRun::isRunningChanged, later, &LaterSync::request);
    connect(&m_vm.transcript(), &TranscriptModel::linesChanged, later, &LaterSync::request);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &HeaderBar::restyle);
    restyle();
    sync();
}

void HeaderBar::sync()
{
    ConversationStore *conversations = m_vm.services().conversations;
    m_history->setVisible(conversations && !conversations->conversations().isEmpty());
    const bool enabled = !m_vm.agentRun().isRunning() && !m_vm.transcript().lines().isEmpty();
    m_newChat->setEnabled(enabled);
}

void HeaderBar::restyle()
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    caption.setWeight(QFont::DemiBold);
    for (QToolButton *button : {m_history, m_newChat})
        button->setFont(caption);
    m_history->setIcon(SymbolIcons::icon(QStringLiteral("clock.arrow.circlepath"), accent, 14));
    // Disabled, New chat is drawn faded in its own colours: an opacity effect
    // would draw it through a picture, and the first such picture lays out
    // the whole window in the turn that first paints it.
    QColor faded = accent;
    faded.setAlphaF(DisabledOpacity);
    QIcon newChat;
    newChat.addPixmap(SymbolIcons::pixmap(QStringLiteral("square.and.pencil"), accent, 14, devicePixelRatioF()),
                      QIcon::Normal);
    newChat.addPixmap(SymbolIcons::pixmap(QStringLiteral("square.and.pencil"), faded, 14, devicePixelRatioF()),
                      QIcon::Disabled);
    m_newChat->setIcon(newChat);
    m_help->setIcon(SymbolIcons::icon(QStringLiteral("questionmark.circle"), accent, 16));
    m_help->setIconSize(QSize(16, 16));
    QColor divider = Color::fromHex(palette.border);
    setStyleSheet(
        QStringLiteral(
            "#headerBar { background: %1; border-bottom: 1px solid %2; } QToolButton { color: %3; border: none; }"
            " QToolButton:disabled { color: %4; }")
            .arg(Color::hexString(Color::fromHex(palette.surface)), Color::hexString(divider),
                 Color::hexString(accent), faded.name(QColor::HexArgb)));
}
