/*
 * Holds the sign-in form's state and starts its two requests as coroutines that nobody waits for.
 * Each request is bracketed by begin(), which clears the old messages and sets busy, and finish(),
 * which stores the outcome and clears busy. While a request is awaited the coroutine holds the
 * model only through a QPointer, so the model may be destroyed meanwhile; the account store is
 * used by reference and must outlive the request.
 */
#include "remote/LoginModel.h"

#include "accounts/AccountStore.h"
#include "core/AssignIfChanged.h"
#include "core/Graphemes.h"

#include <QPointer>

#include <QCoro/QCoroTask>

LoginModel::LoginModel(AccountStore &account, QObject *parent)
    : QObject(parent)
    , m_account(account)
{
}

void LoginModel::setMode(Mode mode)
{
    if (!assignIfChanged(m_mode, mode))
        return;
    m_error.reset();
    m_notice.reset();
    emit changed();
}

void LoginModel::setEmail(const QString &email)
{
    if (assignIfChanged(m_email, email))
        emit changed();
}

void LoginModel::setPassword(const QString &password)
{
    if (assignIfChanged(m_password, password))
        emit changed();
}

void LoginModel::setConfirm(const QString &confirm)
{
    if (assignIfChanged(m_confirm, confirm))
        emit changed();
}

bool LoginModel::canSubmit() const
{
    if (!m_email.contains(u'@') || graphemeCount(m_password) < MinimumPasswordLength)
        return false;
    // Sign-in ignores the confirmation, so text left there from sign-up does not block it.
    return m_mode == Mode::signIn || m_password == m_confirm;
}

bool LoginModel::canRequestReset() const
{
    return !m_busy && m_email.contains(u'@');
}

void LoginModel::begin()
{
    m_error.reset();
    m_notice.reset();
    m_busy = true;
    emit changed();
}

void LoginModel::finish(const std::optional<QString> &error, const std::optional<QString> &notice)
{
    m_error = error;
    m_notice = notice;
    m_busy = false;
    emit changed();
}

void LoginModel::submit()
{
    // canSubmit() leaves busy out, unlike canRequestReset(), so it is tested here to keep a second
    // request from starting.
    if (!canSubmit() || m_busy)
        return;
    begin();
    // Everything goes in as a parameter and lives in the coroutine's frame; captures would dangle
    // once this temporary lambda is gone.
    [](QPointer<LoginModel> self, AccountStore &account, QString email, QString password,
       bool create) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await account.signIn(email, password, create);
        if (self)
            self->finish(failure, std::nullopt);
    }(this, m_account, m_email, m_password, m_mode == Mode::signUp);
}

void LoginModel::sendPasswordReset()
{
    if (!canRequestReset())
        return;
    begin();
    [](QPointer<LoginModel> self, AccountStore &account, QString email) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await account.requestPasswordReset(email);
        if (!self)
            co_return;
        if (failure) {
            self->finish(failure, std::nullopt);
            co_return;
        }
        self->finish(std::nullopt, QStringLiteral("If an account exists for ") + self->m_email
                                       + QStringLiteral(", we've emailed a reset link. Check your inbox (and spam)."));
    }(this, m_account, m_email);
}
