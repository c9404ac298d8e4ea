#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AccountScope;

// The user's relay-account state and the account operations of the sign-in
// and profile screens. Every operation goes through the relay account client
// and switches the account scope on sign-in and sign-out. Operations that can
// fail give the text the user sees, or none on success.
class AccountStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString email READ emailText NOTIFY emailChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(bool emailVerified READ emailVerified NOTIFY emailVerifiedChanged)
    Q_PROPERTY(bool emailBounced READ emailBounced NOTIFY emailBouncedChanged)
    Q_PROPERTY(QString serverURL READ serverURL WRITE setServerURL NOTIFY serverURLChanged)
    Q_PROPERTY(bool skipped READ skipped WRITE setSkipped NOTIFY skippedChanged)
    Q_PROPERTY(QByteArray photo READ photoBytes NOTIFY photoChanged)

public:
    static constexpr auto kSkipped = "account.skipped";
    static constexpr auto kServerURL = "app.serverURL";
    static constexpr auto VerifyReminderId = "email.verify.reminder";
    static constexpr auto ProfilePhotoFile = "profile.jpg";
    static constexpr int VerifyReminderDelaySeconds = 86'400;
    static constexpr int ProfilePhotoMaxPixels = 512;
    static constexpr auto BadURLText = "Enter a valid https server URL.";

    // The reminder to verify the e-mail address, in the notification
    // service. Both do nothing until the composition root supplies them.
    struct VerifyReminder
    {
        std::function<void(const QString &address, int delaySeconds)> schedule;
        std::function<void(const QString &identifier)> removePending;
    };

    // Reads the stored account; sign-in and sign-out switch the scope and
    // announce it through `scope`. The program makes one (AppServices) on the
    // window's thread; tests make their own over their temporary home.
    explicit AccountStore(AccountScope &scope, QObject *parent = nullptr);

    std::optional<QString> email() const { return m_email; }
    QString emailText() const { return m_email.value_or(QString()); }
    bool isSignedIn() const { return m_isSignedIn; }
    bool emailVerified() const { return m_emailVerified; }
    bool emailBounced() const { return m_emailBounced; }
    QString serverURL() const { return m_serverURL; }
    void setServerURL(const QString &url);
    bool skipped() const { return m_skipped; }
    // Every assignment is written back to the standard defaults.
    void setSkipped(bool skipped);
    std::optional<QByteArray> photo() const { return m_photo; }
    QByteArray photoBytes() const { return m_photo.value_or(QByteArray()); }

    void setVerifyReminder(VerifyReminder reminder) { m_reminder = std::move(reminder); }

    QCoro::Task<std::optional<QString>> signIn(QString email, QString password, bool createAccount);
    QCoro::Task<> refreshStatus();
    QCoro::Task<std::optional<QString>> requestPasswordReset(QString email);
    QCoro::Task<std::optional<QString>> resendVerification();
    QCoro::Task<std::optional<QString>> changeEmail(QString newEmail, QString password);
    void signOut();
    QCoro::Task<std::optional<QString>> deleteAccount();
    void setProfilePhoto(const std::optional<QByteArray> &bytes);

    // Reads the stored state again (tests only).
    void reloadForTesting();

signals:
    void emailChanged();
    void isSignedInChanged();
    void emailVerifiedChanged();
    void emailBouncedChanged();
    void serverURLChanged();
    void skippedChanged();
    void photoChanged();
    // Before a sign-out changes anything: the window saves what is open.
    void aboutToSignOut();

private:
    void load();
    // Reads whether the relay token is stored, off the window's thread.
    QCoro::Task<> confirmSignedIn();
    // The trimmed server address when it may carry a password, else none.
    std::optional<QString> checkedServer() const;
    void setEmail(const std::optional<QString> &email);
    void setSignedIn(bool signedIn);
    void setVerification(bool verified, bool bounced);
    void setPhoto(const std::optional<QByteArray> &photo);
    void reloadPhoto();
    void removeReminder();

    AccountScope &m_scope;
    std::optional<QString> m_email;
    bool m_isSignedIn = false;
    bool m_emailVerified = false;
    bool m_emailBounced = false;
    QString m_serverURL;
    bool m_skipped = false;
    std::optional<QByteArray> m_photo;
    int m_signInChanges = 0;
    VerifyReminder m_reminder;
};

// The photo reduced to `maxPixelSize`, upright, as JPEG at quality 0.8; none
// when the bytes are no picture.
std::optional<QByteArray> makeProfileThumbnail(const QByteArray &data, int maxPixelSize);
