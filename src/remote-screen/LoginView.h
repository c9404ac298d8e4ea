#pragma once

#include "remote/LoginModel.h"

#include <QWidget>

class AccountStore;
class QLabel;
class QLineEdit;
class QPushButton;
class ThemeStore;
class WindowControls;

// The screen on which a user signs in, creates an account, asks for a
// password-reset mail, reads the legal documents, or (at the root of the
// window) goes on without an account. As a sheet it is 480 × 620 with a close
// control and closes itself after a successful sign-in.
class LoginView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SheetWidth = 480;
    static constexpr int SheetHeight = 620;
    static constexpr int MaxColumnWidth = 480;

    LoginView(AccountStore &account, ThemeStore &theme, bool presentedModally = false, QWidget *parent = nullptr);

    LoginModel &model() { return m_model; }
    bool presentedModally() const { return m_presentedModally; }

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *confirmField() const { return m_confirm; }
    QPushButton *signInModeButton() const { return m_signInMode; }
    QPushButton *signUpModeButton() const { return m_signUpMode; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *forgotButton() const { return m_forgot; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *eyeButton() const { return m_eye; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *noticeLabel() const { return m_notice; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    WindowControls *windowControls() const { return m_controls; }

signals:
    // The sheet form asks its presenter to close it.
    void dismissRequested();

private:
    QWidget *buildHeader();
    QWidget *buildModePicker();
    QWidget *buildFields();
    QWidget *buildLegalFooter();
    QWidget *fieldRow(QWidget *field, QWidget *trailing = nullptr);
    void showModel();
    void applyTheme();
    void styleSubmit();
    void openLegal(int document);

    AccountStore &m_account;
    ThemeStore &m_theme;
    bool m_presentedModally;
    LoginModel m_model;
    QWidget *m_column = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_signInMode = nullptr;
    QPushButton *m_signUpMode = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_eye = nullptr;
    QWidget *m_confirmRow = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_notice = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_forgot = nullptr;
    QPushButton *m_skip = nullptr;
    QList<QWidget *> m_fieldRows;
    QList<QLabel *> m_dimmed;
    QList<QPushButton *> m_links;
    QList<QPushButton *> m_legalLinks;
    WindowControls *m_controls = nullptr;
    bool m_showPassword = false;
};
