/*
 * Answers whether the relay and the laptop are set up, and saves, selects or clears them, straight
 * from the user defaults and the secret store. Questions that depend on a token take a RemoteSetup
 * snapshot, read the tokens they need into it and let its rules decide. The save, clear and
 * disconnect functions ending in Later change the defaults at once on the caller's thread and hand
 * over only the token; their plain twins finish the secret store call before they return.
 */
#include "config/RelaySession.h"

#include "config/RemoteSetup.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"
#include "secrets/SecretTransport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtConcurrentRun>

namespace {

QString settingKey(const char *name)
{
    return QString::fromLatin1(name);
}

// A missing value and one that cannot become text both read as empty, so callers cannot tell them
// from a stored empty text.
QString storedText(const char *name)
{
    const QVariant value = UserDefaults::standard().value(settingKey(name));
    return value.canConvert<QString>() ? value.toString() : QString();
}

// The stored setup with no more secrets read than the answer needs: the
// relay's token first, the direct address's only when no relay laptop is set.
RemoteSetup setupReadFor(bool needsDirect)
{
    RemoteSetup setup = RemoteSetup::stored();
    if (needsDirect)
        setup.readConnectionTokens();
    else
        setup.readRelayToken();
    return setup;
}

} // namespace

// Needs a usable relay address as well as a token that is not empty. The token is read on the
// calling thread, which waits for the secret store.
bool isRelaySignedIn()
{
    return setupReadFor(false).relaySignedIn();
}

std::optional<bool> isRelaySignedInIfAnswered()
{
    // Without a usable relay address the answer is false whatever the token, so the secret store
    // is not asked.
    if (!RemoteSetup::stored().presumedRelaySignedIn())
        return false;
    // The outer optional tells whether the store answered, the inner one whether it holds a token.
    // An answer without a token is therefore false, not none.
    const std::optional<std::optional<QString>> token = readSecretIfAnswered(settingKey(RelayKeys::Token));
    if (!token)
        return std::nullopt;
    return *token && !(*token)->isEmpty();
}

bool hasRelayHost()
{
    return setupReadFor(false).hasRelayHost();
}

bool isRemoteAvailable()
{
    return setupReadFor(true).available();
}

// A selected relay laptop wins over a direct address, so with both set up this is relay and the
// direct token is not read.
std::optional<RemoteMethod> currentRemoteMethod()
{
    return setupReadFor(true).method();
}

bool isAgentRemoteModeOn()
{
    const QVariant value = UserDefaults::standard().value(settingKey(RelayKeys::RemoteAgentMode));
    // The INI file gives booleans back as the text "true"/"false".
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Only the exact text "false" turns the mode off. A missing value becomes empty text and so
    // reads as on.
    const QString text = value.toString();
    if (text == QLatin1String("false"))
        return false;
    return true;
}

bool isRemoteWatchOn()
{
    const QVariant value = UserDefaults::standard().value(settingKey(RelayKeys::RemoteWatch));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The default is the reverse of agent mode: a missing value or any text other than "true"
    // reads as off.
    return value.toString() == QLatin1String("true");
}

std::optional<QString> remoteModeHint()
{
    return RemoteSetup::read().modeHint();
}

std::optional<QString> relayAccountID(const QString &token)
{
    // Empty pieces are skipped, so an empty token, or one made only of dots, ends here with none.
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QString piece = pieces.first();
    // The token uses the URL alphabet while the decoder below expects the standard one and stops
    // at a foreign character. It also wants whole groups of four: a piece of 10 characters gains
    // two "=" to make 12.
    piece.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (piece.size() % 4 != 0)
        piece.append(QLatin1Char('='));
    const auto decoded = QByteArray::fromBase64Encoding(piece.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters beyond Latin-1 into "?", which the decoder refuses.
    if (!decoded)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue aid = document.object().value(QLatin1String("aid"));
    if (!aid.isString() || aid.toString().isEmpty())
        return std::nullopt;
    return aid.toString();
}

namespace {

// The account id is taken from the token itself and written only when the token yields one.
void storeSessionDefaults(const QString &url, const QString &email, const QString &token)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(settingKey(RelayKeys::Url), url);
    defaults.setValue(settingKey(RelayKeys::Email), email);
    if (const auto id = relayAccountID(token))
        defaults.setValue(settingKey(RelayKeys::AccountId), *id);
}

// The direct address, its workspace and the mode switches are not in this list, so a direct
// connection outlives signing out of the relay.
void removeSessionDefaults()
{
    UserDefaults &defaults = UserDefaults::standard();
    for (const char *name :
         {RelayKeys::Url, RelayKeys::Email, RelayKeys::AccountId, RelayKeys::HostId, RelayKeys::HostName})
        defaults.remove(settingKey(name));
}

} // namespace

// The defaults are written before the token and stay written when the result is false.
bool saveRelaySession(const QString &url, const QString &email, const QString &token)
{
    storeSessionDefaults(url, email, token);
    return writeSecret(token, settingKey(RelayKeys::Token));
}

void clearRelaySession()
{
    removeSessionDefaults();
    deleteSecret(settingKey(RelayKeys::Token));
}

QFuture<SecretWrite> saveRelaySessionLater(const QString &url, const QString &email, const QString &token)
{
    storeSessionDefaults(url, email, token);
    // An empty value would be a removal: a token the relay sent empty is refused as the keychain would.
    if (token.isEmpty())
        return QtFuture::makeReadyFuture(SecretWrite::failed);
    return storeSecretLater(token, settingKey(RelayKeys::Token));
}

// An empty value handed to the secret store's writer stands for removal.
void clearRelaySessionLater()
{
    removeSessionDefaults();
    storeSecretLater(QString(), settingKey(RelayKeys::Token));
}

void selectRelayHost(const QString &hostId, const QString &hostName, const std::optional<QString> &workspace)
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(settingKey(RelayKeys::HostId), hostId);
    defaults.setValue(settingKey(RelayKeys::HostName), hostName);
    // No workspace removes the stored one, so that a folder chosen for the previous laptop is not
    // carried over to this one.
    if (workspace)
        defaults.setValue(settingKey(RelayKeys::RemoteWorkspace), *workspace);
    else
        defaults.remove(settingKey(RelayKeys::RemoteWorkspace));
}

namespace {

// Drops the direct address and the selected relay laptop together, since either one can make a
// connection. The relay's address, email and token stay, so the user remains signed in and can
// pick a laptop again.
void forgetRemoteConnection()
{
    UserDefaults &defaults = UserDefaults::standard();
    defaults.remove(settingKey(RelayKeys::RemoteUrl));
    defaults.remove(settingKey(RelayKeys::RemoteWorkspace));
    defaults.remove(settingKey(RelayKeys::HostId));
    defaults.remove(settingKey(RelayKeys::HostName));
}

} // namespace

void disconnectRemote()
{
    forgetRemoteConnection();
    deleteSecret(settingKey(RelayKeys::RemoteToken));
}

void disconnectRemoteLater()
{
    forgetRemoteConnection();
    storeSecretLater(QString(), settingKey(RelayKeys::RemoteToken));
}

std::optional<QString> refusedTunnelAddress(const QString &urlText)
{
    // Read as the laptop client reads the stored address.
    const QUrl url(urlText, QUrl::StrictMode);
    // Text that is invalid or names no host is let through here without a verdict; only an address
    // with a host can be refused.
    if (!url.isValid() || url.host().isEmpty() || SecretTransport::mayCarrySecret(url))
        return std::nullopt;
    return QString::fromLatin1(RefusedTokenAddress);
}

// Keeps a missing address apart from an empty one, so that restore() can remove the key instead of
// storing empty text.
StoredTunnel StoredTunnel::read()
{
    const QVariant url = UserDefaults::standard().value(settingKey(RelayKeys::RemoteUrl));
    return {url.isValid() ? std::optional(url.toString()) : std::nullopt,
            readSecret(settingKey(RelayKeys::RemoteToken))};
}

// A member that is none removes what is stored now; otherwise the address or token of the refused
// attempt would remain.
void StoredTunnel::restore() const
{
    UserDefaults &defaults = UserDefaults::standard();
    if (url)
        defaults.setValue(settingKey(RelayKeys::RemoteUrl), *url);
    else
        defaults.remove(settingKey(RelayKeys::RemoteUrl));
    if (token)
        writeSecret(*token, settingKey(RelayKeys::RemoteToken));
    else
        deleteSecret(settingKey(RelayKeys::RemoteToken));
}

QString storedRelayAccountID()
{
    return storedText(RelayKeys::AccountId);
}

QString remoteSimulatorDevice()
{
    return storedText(RelayKeys::SimulatorDevice);
}

namespace {

// Also runs on a worker thread. Without a stored token, or with one that holds no id, the defaults
// stay untouched.
void storeAccountIDOfStoredToken()
{
    const std::optional<QString> token = readSecret(settingKey(RelayKeys::Token));
    if (!token)
        return;
    if (const auto id = relayAccountID(*token))
        UserDefaults::standard().setValue(settingKey(RelayKeys::AccountId), *id);
}

} // namespace

void backfillRelayAccountID()
{
    if (storedText(RelayKeys::AccountId).isEmpty())
        storeAccountIDOfStoredToken();
}

QFuture<void> backfillRelayAccountIDLater()
{
    // This check needs only the defaults, so it runs on the caller's thread; a worker is started
    // only when the token must be read.
    if (!storedText(RelayKeys::AccountId).isEmpty())
        return QtFuture::makeReadyFuture();
    return QtConcurrent::run(storeAccountIDOfStoredToken);
}
