/*
 * Fits a modally presented LoginView edge to edge into a fixed-size modal dialog and maps its
 * dismissRequested to reject(), so the dialog result is Rejected after a successful sign-in too.
 */
#include "remote-screen/LoginSheet.h"

#include "remote-screen/LoginView.h"

#include <QVBoxLayout>

LoginSheet::LoginSheet(AccountStore &account, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_view(new LoginView(account, theme, true, this))
{
    setObjectName(QStringLiteral("loginSheet"));
    setWindowTitle(tr("Sign In"));
    setModal(true);
    setFixedSize(LoginView::SheetWidth, LoginView::SheetHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &LoginView::dismissRequested, this, &QDialog::reject);
}
