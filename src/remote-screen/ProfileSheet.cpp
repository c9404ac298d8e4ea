/*
 * Puts a modally presented ProfileView inside the shared sheet chrome of a fixed-size modal
 * dialog; the chrome's close callback rejects the dialog, while the view's Done button accepts it.
 */
#include "remote-screen/ProfileSheet.h"

#include "chrome/SheetChrome.h"
#include "remote-screen/ProfileView.h"

ProfileSheet::ProfileSheet(AccountStore &account, SettingsStore &settings, ThemeStore &theme, UsageStore &usage,
                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("profileSheet"));
    setWindowTitle(tr("Profile"));
    setModal(true);
    setFixedSize(Width, Height);
    m_view = new ProfileView(account, settings, theme, usage, true);
    m_chrome = SheetChrome::fill(
        this, m_view, tr("Profile"), [this] { reject(); }, theme);
    m_chrome->hideScrollingBackgrounds();
    connect(m_view, &ProfileView::doneRequested, this, &QDialog::accept);
}
