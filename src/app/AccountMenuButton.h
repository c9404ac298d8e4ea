#pragma once

#include <QToolButton>

#include <functional>

class AccountStore;
class QMenu;
class UsageStore;

// The toolbar's account menu: who is signed in and this session's usage, the
// profile and settings, and Sign Out or Sign In / Create Account.
class AccountMenuButton : public QToolButton
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> showProfile;
        std::function<void()> showSettings;
        std::function<void()> showLogin;
        std::function<void()> signOut;
    };

    AccountMenuButton(AccountStore &account, UsageStore &usage, Actions actions, QWidget *parent = nullptr);

    // The menu as it would open now, rebuilt from the stores.
    QMenu *accountMenu();

private:
    void refreshTitle();
    void rebuildMenu();

    AccountStore &m_account;
    UsageStore &m_usage;
    Actions m_actions;
    QMenu *m_menu;
};
