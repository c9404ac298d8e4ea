#pragma once

#include <QDialog>

class AccountStore;
class LoginView;
class ThemeStore;

// The sign-in screen as a modal sheet of 480 × 620: its close control closes
// it, and so does a successful sign-in.
class LoginSheet : public QDialog
{
    Q_OBJECT

public:
    LoginSheet(AccountStore &account, ThemeStore &theme, QWidget *parent = nullptr);

    LoginView *view() const { return m_view; }

private:
    LoginView *m_view;
};
