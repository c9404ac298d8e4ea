/*
 * Keeps the sign-in state, email, verification flags, server address and photo of one relay
 * account, and carries out the requests that change them. Addresses and flags come from the user
 * defaults, the token from the secret store, and the photo from the active account scope's
 * directory. Requests are coroutines that may outlive the store, so those that touch members after
 * a wait hold a guarded pointer and check it first. They answer with a text to show on failure and
 * with nothing otherwise. Setters signal real changes only, and a counter lets a newer sign-in
 * state overrule a token read still under way.
 */
#include "accounts/AccountStore.h"

#include "accounts/RelayAuth.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "images/ImageThumbnail.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"
#include "secrets/SecretTransport.h"

#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace {

// Callers take an empty text as a key that was not set.
QString standardText(const char *key)
{
    return UserDefaults::standard().value(QString::fromLatin1(key)).toString();
}

// The stored relay address and token, when both are there.
struct StoredSession
{
    QUrl url;
    QString token;
};

// Needs no token, so it can run on the window's thread: load() bases its first guess on it, and
// resendVerification() needs no more.
std::optional<QUrl> storedRelayURL()
{
    const QString text = standardText(RelayKeys::Url);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

// The token is read on a worker, so that a slow keychain never holds the
// window's thread; the address is read here, as the caller sees it now.
QFuture<std::optional<StoredSession>> storedSession()
{
    const std::optional<QUrl> url = storedRelayURL();
    if (!url)
        return QtFuture::makeReadyFuture(std::optional<StoredSession>());
    return QtConcurrent::run([url = *url]() -> std::optional<StoredSession> {
        const std::optional<QString> token = readSecret(QString::fromLatin1(RelayKeys::Token));
        if (!token)
            return std::nullopt;
        return StoredSession{url, *token};
    });
}

// Worked out anew on each call, because the directory depends on the active account scope. After a
// scope switch the photo has to be read again through reloadPhoto().
QString photoPath()
{
    return accountScopeDirectory() + u'/' + QString::fromLatin1(AccountStore::ProfilePhotoFile);
}

// No error becomes no text, which is how the requests report success.
std::optional<QString> failureText(const std::optional<RelayAuth::Error> &error)
{
    return error ? std::optional(error->description()) : std::nullopt;
}

const QString SecretRefused = QStringLiteral("Couldn't keep the sign-in in the secret store. Try again.");

} // namespace

std::optional<QByteArray> makeProfileThumbnail(const QByteArray &data, int maxPixelSize)
{
    return ImageThumbnail::jpeg(data, maxPixelSize, 80);
}

// load() fills the members with a first guess at the sign-in state, and confirmSignedIn() then
// corrects it. The order matters: load() raises the change counter, and a confirmation begun
// before it would be discarded. The task is not awaited, so construction doesn't wait for the
// keychain.
AccountStore::AccountStore(AccountScope &scope, QObject *parent)
    : QObject(parent)
    , m_scope(scope)
{
    load();
    confirmSignedIn();
}

// Writes the members directly and emits nothing; reloadForTesting() sends the signals itself. The
// verification flags are not stored, so they start as false until refreshStatus() hears from the
// relay.
void AccountStore::load()
{
    const QString email = standardText(RelayKeys::Email);
    m_email = email.isEmpty() ? std::nullopt : std::optional(email);
    // The token is read on a worker: until it answers, a stored relay address
    // counts as signed in, as it nearly always is. What an earlier read finds
    // no longer counts once the stored state is loaded again.
    ++m_signInChanges;
    m_isSignedIn = storedRelayURL().has_value();
    m_emailVerified = false;
    m_emailBounced = false;
    const QString server = standardText(kServerURL);
    m_serverURL = server.isEmpty() ? RelayAuth::defaultServerURL() : server;
    m_skipped = UserDefaults::standard().value(QString::fromLatin1(kSkipped), false).toBool();
    QFile file(photoPath());
    m_photo = file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
}

// Replaces the guess from load() with a direct check before anyone is told, then emits each signal
// whether or not its value changed.
void AccountStore::reloadForTesting()
{
    load();
    m_isSignedIn = isRelaySignedIn();
    emit emailChanged();
    emit isSignedInChanged();
    emit emailVerifiedChanged();
    emit emailBouncedChanged();
    emit serverURLChanged();
    emit skippedChanged();
    emit photoChanged();
}

// Changes the value in memory only. signIn() stores the address once a relay has accepted the
// login there.
void AccountStore::setServerURL(const QString &url)
{
    if (assignIfChanged(m_serverURL, url))
        emit serverURLChanged();
}

void AccountStore::setSkipped(bool skipped)
{
    UserDefaults::standard().setValue(QString::fromLatin1(kSkipped), skipped);
    if (assignIfChanged(m_skipped, skipped))
        emit skippedChanged();
}

void AccountStore::setEmail(const std::optional<QString> &email)
{
    if (assignIfChanged(m_email, email))
        emit emailChanged();
}

// The counter rises even when the value stays the same. If load() guessed true and a sign-in sets
// true again, the counter goes from 1 to 2, and a late answer of false from the earlier read is
// dropped.
void AccountStore::setSignedIn(bool signedIn)
{
    ++m_signInChanges;
    if (assignIfChanged(m_isSignedIn, signedIn))
        emit isSignedInChanged();
}

QCoro::Task<> AccountStore::confirmSignedIn()
{
    const QPointer<AccountStore> self(this);
    const int changes = m_signInChanges;
    const std::optional<bool> signedIn = co_await QtConcurrent::run(isRelaySignedInIfAnswered);
    // A sign-in or sign-out meanwhile knows better, and a keychain that did
    // not answer tells nothing.
    if (!self || changes != m_signInChanges || !signedIn)
        co_return;
    // Assigned directly, since setSignedIn() would count this answer as a change of its own.
    if (assignIfChanged(m_isSignedIn, *signedIn))
        emit isSignedInChanged();
}

void AccountStore::setVerification(bool verified, bool bounced)
{
    if (m_emailVerified != verified) {
        m_emailVerified = verified;
        emit emailVerifiedChanged();
    }
    if (m_emailBounced != bounced) {
        m_emailBounced = bounced;
        emit emailBouncedChanged();
    }
}

void AccountStore::setPhoto(const std::optional<QByteArray> &photo)
{
    if (assignIfChanged(m_photo, photo))
        emit photoChanged();
}

void AccountStore::reloadPhoto()
{
    QFile file(photoPath());
    setPhoto(file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt);
}

// The callback is optional; without one there is nothing to withdraw.
void AccountStore::removeReminder()
{
    if (m_reminder.removePending)
        m_reminder.removePending(QString::fromLatin1(VerifyReminderId));
}

std::optional<QString> AccountStore::checkedServer() const
{
    const QString trimmed = TextBlanks::trimmed(m_serverURL);
    // Plain http is taken only to this computer: a password must not cross
    // a network in the clear.
    if (!trimmed.startsWith(QLatin1String("http")) || !SecretTransport::mayCarrySecret(QUrl(trimmed, QUrl::StrictMode)))
        return std::nullopt;
    return trimmed;
}

// The order is login, server address, secret store, then members, so a failed login or a refused
// secret leaves the email, photo and scope as they were. The arguments are taken by value because
// the coroutine outlives the caller's expression.
QCoro::Task<std::optional<QString>> AccountStore::signIn(QString email, QString password, bool createAccount)
{
    const std::optional<QString> server = checkedServer();
    if (!server)
        co_return QString::fromLatin1(BadURLText);
    const QPointer<AccountStore> self(this);
    const auto token = co_await RelayAuth(QUrl(*server)).login(email, password, createAccount);
    // A store gone meanwhile has no one left to answer.
    if (!self)
        co_return std::nullopt;
    if (!token)
        co_return failureText(token.error);

    UserDefaults::standard().setValue(QString::fromLatin1(kServerURL), *server);
    // The token goes to the keychain on the secret writer's thread, not this one.
    const SecretWrite stored = co_await saveRelaySessionLater(*server, email, *token.value);
    if (!self)
        co_return std::nullopt;
    if (stored != SecretWrite::keychain) {
        clearRelaySessionLater();
        co_return SecretRefused;
    }
    // The account id from the token reaches the file system only through
    // the scope's storage name.
    setActiveAccountScope(m_scope, storedRelayAccountID());
    reloadPhoto();
    setEmail(email);
    setSignedIn(true);
    setSkipped(false);
    // The sign-in stands whatever this finds: a failed status request still ends in success here.
    co_await refreshStatus();
    co_return std::nullopt;
}

// A missing session or a failed request leaves the flags and the reminder untouched. Otherwise a
// verified address withdraws the reminder and an unverified one schedules it.
QCoro::Task<> AccountStore::refreshStatus()
{
    const QPointer<AccountStore> self(this);
    const std::optional<StoredSession> session = co_await storedSession();
    if (!self || !session)
        co_return;
    const auto status = co_await RelayAuth(session->url).status(session->token);
    if (!self || !status)
        co_return;
    setVerification(status.value->verified, status.value->bounced);
    if (status.value->verified) {
        removeReminder();
        co_return;
    }
    // The relay's own address comes first, then the one kept here, then a general wording, so the
    // reminder never names an empty address.
    QString address = status.value->email;
    if (address.isEmpty())
        address = m_email.value_or(QString());
    if (address.isEmpty())
        address = QStringLiteral("your email");
    if (m_reminder.schedule)
        m_reminder.schedule(address, VerifyReminderDelaySeconds);
}

// Uses the address being edited, not the stored one, so it works while signed out. No member is
// touched after the wait, hence no guarded pointer.
QCoro::Task<std::optional<QString>> AccountStore::requestPasswordReset(QString email)
{
    const std::optional<QString> server = checkedServer();
    if (!server)
        co_return QString::fromLatin1(BadURLText);
    const auto sent = co_await RelayAuth(QUrl(*server)).forgotPassword(email);
    co_return failureText(sent.error);
}

QCoro::Task<std::optional<QString>> AccountStore::resendVerification()
{
    const std::optional<QUrl> url = storedRelayURL();
    if (!url || !m_email)
        co_return std::nullopt;
    const auto sent = co_await RelayAuth(*url).resendVerification(*m_email);
    co_return failureText(sent.error);
}

// The relay answers with a new token as well as the address, and both are saved before the members
// change.
QCoro::Task<std::optional<QString>> AccountStore::changeEmail(QString newEmail, QString password)
{
    const QPointer<AccountStore> self(this);
    const std::optional<StoredSession> session = co_await storedSession();
    if (!self)
        co_return std::nullopt;
    if (!session)
        co_return QString::fromLatin1(BadURLText);
    const QString address = TextBlanks::trimmed(newEmail).toLower();
    const auto changed = co_await RelayAuth(session->url).changeEmail(session->token, address, password);
    if (!self)
        co_return std::nullopt;
    if (!changed)
        co_return failureText(changed.error);

    const QString stored = standardText(kServerURL);
    const QString server = stored.isEmpty() ? RelayAuth::defaultServerURL() : stored;
    const SecretWrite saved = co_await saveRelaySessionLater(server, changed.value->email, changed.value->token);
    if (!self)
        co_return std::nullopt;
    if (saved != SecretWrite::keychain)
        co_return SecretRefused;
    setEmail(changed.value->email);
    // What was known of the old address says nothing about the new one, so both flags fall until
    // the relay reports.
    setVerification(false, false);
    co_await refreshStatus();
    co_return std::nullopt;
}

// Listeners hear of it first, while the email, scope and signed-in state are still in place. The
// photo is reloaded last, from the scope that applies when signed out.
void AccountStore::signOut()
{
    emit aboutToSignOut();
    clearRelaySessionLater();
    removeReminder();
    setActiveAccountScope(m_scope, QString());
    setEmail(std::nullopt);
    setVerification(false, false);
    setSkipped(false);
    setSignedIn(false);
    reloadPhoto();
}

QCoro::Task<std::optional<QString>> AccountStore::deleteAccount()
{
    const QPointer<AccountStore> self(this);
    const std::optional<StoredSession> session = co_await storedSession();
    if (!self)
        co_return std::nullopt;
    // Without a stored session there is no token to send, so only the local sign-out happens.
    if (!session) {
        signOut();
        co_return std::nullopt;
    }
    // Named first: GCC 12 mishandles literals and braced lists inside a co_await.
    const RelayAuth relay(session->url);
    const QString path = QStringLiteral("auth/delete");
    const QJsonObject noBody;
    auto deleting = relay.post(path, noBody, session->token);
    const auto deleted = co_await std::move(deleting);
    if (!self)
        co_return std::nullopt;
    // When the relay refuses, the account stays signed in and its local state is kept.
    if (!deleted)
        co_return failureText(deleted.error);
    signOut();
    co_return std::nullopt;
}

// No bytes means remove the photo, both the file and the one in memory.
void AccountStore::setProfilePhoto(const std::optional<QByteArray> &bytes)
{
    if (!bytes) {
        QFile::remove(photoPath());
        setPhoto(std::nullopt);
        return;
    }
    // When no thumbnail can be made, the bytes are kept as given.
    const QByteArray photo = makeProfileThumbnail(*bytes, ProfilePhotoMaxPixels).value_or(*bytes);
    QSaveFile file(photoPath());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(photo);
        file.commit(); // a failed write leaves the earlier photo; the new one still shows
    }
    setPhoto(photo);
}
