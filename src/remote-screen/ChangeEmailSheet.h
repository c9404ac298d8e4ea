#pragma once

#include <QDialog>

#include <optional>

class AccountStore;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SheetChrome;
class ThemeStore;

// Moves the relay account to a new e-mail address: the user types the address
// and the current password; the sheet closes when the change succeeds and
// shows the error when it fails. The password lives only in its field.
class ChangeEmailSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MinimumWidth = 460;
    static constexpr int IdealWidth = 520;
    static constexpr int MinimumHeight = 320;

    ChangeEmailSheet(AccountStore &account, ThemeStore &theme, QWidget *parent = nullptr);

    // An "@" in the address, any password, and no change running.
    static bool canSave(const QString &newEmail, const QString &password, bool busy);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *errorLabel() const { return m_error; }
    QProgressBar *progress() const { return m_progress; }
    SheetChrome *chrome() const { return m_chrome; }
    bool busy() const { return m_busy; }

    void save();

private:
    void showState();

    AccountStore &m_account;
    SheetChrome *m_chrome = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    bool m_busy = false;
};
