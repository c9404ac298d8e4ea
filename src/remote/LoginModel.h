#pragma once

#include <QObject>
#include <QString>

#include <optional>

class AccountStore;

// What the sign-in screen holds and does: the typed fields, the mode, and
// the two requests it starts through the account store. The screen itself
// only lays this out.
class LoginModel : public QObject
{
    Q_OBJECT

public:
    enum class Mode { signIn, signUp };
    static constexpr int MinimumPasswordLength = 8;

    explicit LoginModel(AccountStore &account, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    // A change clears the error and the notice; the fields keep their text.
    void setMode(Mode mode);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString confirm() const { return m_confirm; }
    void setConfirm(const QString &confirm);

    bool busy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> notice() const { return m_notice; }

    // An "@" in the address, 8 user-perceived characters of password, and in
    // sign-up a confirmation equal to it.
    bool canSubmit() const;
    bool canRequestReset() const;

    void submit();
    void sendPasswordReset();

signals:
    void changed();

private:
    void begin();
    void finish(const std::optional<QString> &error, const std::optional<QString> &notice);

    AccountStore &m_account;
    Mode m_mode = Mode::signIn;
    QString m_email;
    QString m_password;
    QString m_confirm;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
};
