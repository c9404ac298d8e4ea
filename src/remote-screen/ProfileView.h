#pragma once

#include "accounts/UsageReport.h"
#include "config/Provider.h"

#include <QWidget>

#include <functional>
#include <optional>

class AccountStore;
class QLabel;
class QPushButton;
class QToolButton;
class SettingsForm;
class SettingsGroup;
class SettingsStore;
class ThemeStore;
class UsageStore;

// The account page: who is signed in (or that the app runs as a guest), the
// profile photo, the e-mail verification banner, the usage of the current
// project, the providers with a stored key and their billing pages, and the
// sign-in, sign-out and deletion actions. Used as the settings window's
// Profile page and inside the main window's profile sheet.
class ProfileView : public QWidget
{
    Q_OBJECT

public:
    // Hooks into other screens; each is optional.
    struct Links
    {
        std::function<void()> openUsageReport;
        std::function<void(QWidget *parent)> presentSignIn;
    };

    ProfileView(AccountStore &account, SettingsStore &settings, ThemeStore &theme, UsageStore &usage,
                bool presentedModally = false, QWidget *parent = nullptr);

    void setLinks(Links links) { m_links = std::move(links); }
    bool presentedModally() const { return m_presentedModally; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *captionLabel() const { return m_caption; }
    QToolButton *avatarButton() const { return m_avatar; }
    QPushButton *removePhotoButton() const { return m_removePhoto; }
    QWidget *verificationBanner() const { return m_banner; }
    QLabel *bannerTitle() const { return m_bannerTitle; }
    QLabel *bannerHint() const { return m_bannerHint; }
    QPushButton *resendButton() const { return m_resend; }
    QPushButton *changeEmailButton() const { return m_changeEmail; }
    QPushButton *signOutButton() const { return m_signOut; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *signInButton() const { return m_signIn; }
    QPushButton *doneButton() const { return m_done; }
    const UsageReport &report() const { return m_report; }

    // The providers with a non-empty key in the active scope, in the
    // enumeration's order, as the keychain last answered (SettingsStore::keys()).
    QList<Provider> keyedProviders() const;
    // The deletion flow after the confirmation; the failure text is shown in
    // an alert.
    void deleteAccount();
    void resend();
    void pickPhoto();
    void reloadReport();

signals:
    void doneRequested();
    // The deletion failed; the alert shows this text.
    void deleteFailed(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildAccountSection();
    void buildUsageSection();
    void buildProvidersSection();
    void buildActionsSection();
    void applyTheme();
    void showAccount();
    void showUsage();
    void showProviders();
    void confirmDelete();
    QPixmap avatarPixmap() const;

    AccountStore &m_account;
    SettingsStore &m_settings;
    ThemeStore &m_theme;
    UsageStore &m_usage;
    bool m_presentedModally;
    Links m_links;
    UsageReport m_report;
    SettingsForm *m_form = nullptr;
    QToolButton *m_avatar = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_caption = nullptr;
    QPushButton *m_removePhoto = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerSymbol = nullptr;
    QLabel *m_bannerTitle = nullptr;
    QLabel *m_bannerHint = nullptr;
    QPushButton *m_resend = nullptr;
    QPushButton *m_changeEmail = nullptr;
    QLabel *m_usageHeader = nullptr;
    QLabel *m_sessionUsage = nullptr;
    QLabel *m_loggedUsage = nullptr;
    SettingsGroup *m_providers = nullptr;
    QPushButton *m_signOut = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_signIn = nullptr;
    QPushButton *m_done = nullptr;
    bool m_resending = false;
    bool m_deleting = false;
    std::optional<QString> m_verifyNote;
};
