/*
 * Builds a small modal form and runs one account change at a time from it. Edits in either field
 * and changes of m_busy lead to showState, which sets the Save button and the progress bar from
 * the current state. save starts a coroutine that waits for the account store, then either accepts
 * the dialog or shows the returned error and lets the user try again.
 */
#include "remote-screen/ChangeEmailSheet.h"

#include "accounts/AccountStore.h"
#include "chrome/SheetChrome.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

ChangeEmailSheet::ChangeEmailSheet(AccountStore &account, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_account(account)
{
    setObjectName(QStringLiteral("changeEmailSheet"));
    setWindowTitle(tr("Change Email"));
    setModal(true);
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(IdealWidth, MinimumHeight + 40);

    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    m_email = new QLineEdit(form);
    m_email->setObjectName(QStringLiteral("newEmail"));
    m_email->setPlaceholderText(tr("New email"));
    m_password = new QLineEdit(form);
    m_password->setObjectName(QStringLiteral("currentPassword"));
    m_password->setPlaceholderText(tr("Current password"));
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_email);
    layout->addWidget(m_password);
    // The last sentence of the original footer names a sign-in method this
    // platform does not have.
    auto *footer = new QLabel(
        tr("We'll send a verification link to the new address. Your current password confirms it's you."), form);
    footer->setWordWrap(true);
    footer->setEnabled(false);
    layout->addWidget(footer);
    m_error = new QLabel(form);
    m_error->setObjectName(QStringLiteral("changeEmailError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    layout->addWidget(m_error);
    m_progress = new QProgressBar(form);
    // An empty range makes Qt show a moving busy indicator, as the change reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(120);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), form);
    // Push buttons in a QDialog are auto-default unless told otherwise; with this off here and on
    // Save, Return in a field presses neither.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(tr("Save"), form);
    m_save->setObjectName(QStringLiteral("changeEmailSave"));
    m_save->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    m_chrome = SheetChrome::fill(
        this, form, tr("Change Email"), [this] { reject(); }, theme);

    connect(m_email, &QLineEdit::textChanged, this, &ChangeEmailSheet::showState);
    connect(m_password, &QLineEdit::textChanged, this, &ChangeEmailSheet::showState);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &ChangeEmailSheet::save);
    m_error->hide();
    // No textChanged has fired yet, so this first call is what disables Save for the empty fields
    // and hides the progress bar.
    showState();
}

bool ChangeEmailSheet::canSave(const QString &newEmail, const QString &password, bool busy)
{
    // Just a quick check: "a@b" with a one-character password passes. Further objections come back
    // from the store as the failure text.
    return newEmail.contains(u'@') && !password.isEmpty() && !busy;
}

void ChangeEmailSheet::showState()
{
    m_save->setEnabled(canSave(m_email->text(), m_password->text(), m_busy));
    m_progress->setVisible(m_busy);
}

void ChangeEmailSheet::save()
{
    // save is public and can be called without the button, so the button's disabled state is not
    // enough to stop a second change.
    if (!canSave(m_email->text(), m_password->text(), m_busy))
        return;
    m_error->hide();
    m_error->clear();
    m_busy = true;
    showState();
    // The change completes in the store even when the sheet is closed first.
    [](QPointer<ChangeEmailSheet> self, AccountStore &account, QString email, QString password) -> QCoro::Task<> {
        // The lambda captures nothing, because its closure object is gone once the call returns at
        // this wait, while parameters live on in the coroutine frame. The account is passed by
        // reference and must outlive the change.
        const std::optional<QString> failure = co_await account.changeEmail(email, password);
        if (!self)
            co_return;
        // Lowered before either showState call, which would otherwise keep Save disabled. After a
        // failure both fields keep their text, so the user can correct it and save again.
        self->m_busy = false;
        if (!failure) {
            self->showState();
            self->accept();
            co_return;
        }
        self->m_error->setText(*failure);
        self->m_error->show();
        self->showState();
    }(this, m_account, m_email->text(), m_password->text());
}
