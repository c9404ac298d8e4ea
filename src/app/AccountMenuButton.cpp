/*
 * Shows the account on a toolbar button and fills its drop-down menu from the account and usage
 * stores. The title follows the account's signals, but the menu is a snapshot: rebuildMenu reads
 * both stores anew whenever the menu is about to show or accountMenu is called. Chosen items run
 * the callbacks handed over in Actions.
 */
#include "app/AccountMenuButton.h"

#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "app/ToolbarStatusText.h"
#include "chrome/SymbolIcons.h"

#include <QMenu>

AccountMenuButton::AccountMenuButton(AccountStore &account, UsageStore &usage, Actions actions, QWidget *parent)
    : QToolButton(parent)
    , m_account(account)
    , m_usage(usage)
    , m_actions(std::move(actions))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("accountMenu"));
    setToolTip(tr("Account"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &AccountMenuButton::rebuildMenu);
    connect(&m_account, &AccountStore::isSignedInChanged, this, &AccountMenuButton::refreshTitle);
    connect(&m_account, &AccountStore::emailChanged, this, &AccountMenuButton::refreshTitle);
    refreshTitle();
    // Fills the menu once up front, since aboutToShow fires only when it opens.
    rebuildMenu();
}

QMenu *AccountMenuButton::accountMenu()
{
    rebuildMenu();
    return m_menu;
}

void AccountMenuButton::refreshTitle()
{
    setText(ToolbarStatusText::accountTitle(m_account.isSignedIn(), m_account.email()));
}

void AccountMenuButton::rebuildMenu()
{
    // Clearing deletes the actions the menu owns, so a QAction pointer from an earlier build must
    // not be used after this.
    m_menu->clear();
    // Wraps a copy of the callback for the menu item; an unset one then does nothing, where
    // calling an empty std::function would throw.
    const auto run = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    // Each item with its symbol, in the menu's text colour.
    const QColor tint = m_menu->palette().color(QPalette::Text);
    const auto symbol = [&tint](const char *name) { return SymbolIcons::icon(QString::fromLatin1(name), tint, 16); };
    if (m_account.isSignedIn()) {
        m_menu->addSection(ToolbarStatusText::accountTitle(true, m_account.email()));
        // The usage lines are disabled because they only inform. They do not change while the menu
        // stays open.
        m_menu->addAction(symbol("circlebadge.2"),
                          ToolbarStatusText::sessionLine(m_usage.totalTokens(), m_usage.totalCostUSD()))
            ->setEnabled(false);
        // The second line appears only when uxoLine has something to say.
        if (const auto uxo = ToolbarStatusText::uxoLine(m_usage.uxoTokens(), m_usage.uxoCostUSD()))
            m_menu->addAction(symbol("scope"), *uxo)->setEnabled(false);
    } else {
        m_menu->addSection(tr("Not signed in"));
    }
    // The doubled ampersand shows as one; a single one would mark a keyboard mnemonic.
    m_menu->addAction(symbol("person.crop.circle"), tr("Account && Profile…"), this, run(m_actions.showProfile));
    QAction *settings = m_menu->addAction(symbol("gearshape"), tr("Settings"), this, run(m_actions.showSettings));
    // Shown in the menu; the window's own Ctrl+, action does the work.
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    // A wider context would make this item compete with the window's action for the same keys,
    // which Qt treats as ambiguous and triggers neither.
    settings->setShortcutContext(Qt::WidgetShortcut);
    m_menu->addSeparator();
    if (m_account.isSignedIn())
        m_menu->addAction(symbol("rectangle.portrait.and.arrow.right"), tr("Sign Out"), this, run(m_actions.signOut));
    else
        m_menu->addAction(symbol("person.crop.circle.badge.plus"), tr("Sign In / Create Account"), this,
                          run(m_actions.showLogin));
}
