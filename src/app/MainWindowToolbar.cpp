#include "app/MainWindowToolbar.h"

#include "chrome/SymbolIcons.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

QWidget *expandingSpace(QWidget *parent)
{
    auto *space = new QWidget(parent);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
}

} // namespace

MainWindowToolbar::MainWindowToolbar(ThemeStore &theme, QWidget *parent)
    : QToolBar(parent)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("mainToolbar"));
    setMovable(false);
    setFloatable(false);
    setAttribute(Qt::WA_StyledBackground);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    addWidget(expandingSpace(this));
    m_providerStatus = addHolder(QStringLiteral("providerStatusHolder"));
    addWidget(expandingSpace(this));
    m_usageBadge = addHolder(QStringLiteral("usageBadgeHolder"));
    m_accountMenu = addHolder(QStringLiteral("accountMenuHolder"));

    m_help = new QToolButton(this);
    m_help->setObjectName(QStringLiteral("toolbar:help"));
    m_help->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_help->setToolTip(tr("Help — commands & tools"));
    m_help->setAccessibleName(tr("Help"));
    m_help->setAutoRaise(true);
    connect(m_help, &QToolButton::clicked, this, &MainWindowToolbar::helpRequested);
    addWidget(m_help);

    // No shortcut: Ctrl+N belongs to the File menu's "New File…".
    m_newConversation = new QToolButton(this);
    m_newConversation->setObjectName(QStringLiteral("toolbar:newConversation"));
    m_newConversation->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_newConversation->setText(tr("New Conversation"));
    m_newConversation->setToolTip(tr("New Conversation"));
    m_newConversation->setAutoRaise(true);
    connect(m_newConversation, &QToolButton::clicked, this, &MainWindowToolbar::newConversationRequested);
    addWidget(m_newConversation);

    connect(&m_theme, &ThemeStore::themeChanged, this, &MainWindowToolbar::restyle);
    restyle();
}

QWidget *MainWindowToolbar::addHolder(const QString &objectName)
{
    auto *holder = new QWidget(this);
    holder->setObjectName(objectName);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    addWidget(holder);
    return holder;
}

void MainWindowToolbar::restyle()
{
    const Palette palette = m_theme.palette();
    const QColor plain = Color::fromHex(palette.plain);
    setStyleSheet(QStringLiteral("#mainToolbar { background: %1; border: none; padding: 4px 8px; spacing: 6px; }"
                                 "#mainToolbar QToolButton { color: %2; }")
                      .arg(palette.background, palette.plain));
    m_help->setIcon(SymbolIcons::icon(QStringLiteral("questionmark.circle"), plain, 16));
    m_newConversation->setIcon(SymbolIcons::icon(QStringLiteral("square.and.pencil"), plain, 16));
}
