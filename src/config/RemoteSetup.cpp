/*
 * Takes a snapshot of the connection settings and derives from it whether, and by which route, the
 * laptop can be reached. stored() fills in addresses and the names of the secrets, the read
 * functions exchange names for tokens, and the const questions then work on the snapshot alone.
 * Questions about a token asked before it is read answer as if there were none; the presumed ones
 * look only at addresses.
 */
#include "config/RemoteSetup.h"

#include "config/SettingsTable.h"
#include "secrets/SecretStore.h"

#include <QUrl>
#include <QtConcurrentRun>

#include <utility>

namespace {

// Checks syntax only: nothing is contacted, and strict mode refuses text that would need
// correcting.
bool parsesAsUrl(const QString &text)
{
    return !text.isEmpty() && QUrl(text, QUrl::StrictMode).isValid();
}

// The name is cleared even when the address is unusable or no token is found, so a repeated call
// neither asks the store again nor overwrites the token.
void readToken(const QString &url, QString &name, QString &into)
{
    if (!name.isEmpty() && parsesAsUrl(url))
        into = readSecret(name).value_or(QString());
    name.clear();
}

} // namespace

RemoteSetup RemoteSetup::stored()
{
    RemoteSetup setup;
    setup.relayUrl = SettingsTable::relayUrl.value();
    setup.relayHostId = SettingsTable::relayHostId.value();
    setup.remoteUrl = SettingsTable::remoteUrl.value();
    setup.agentModeOn = isAgentRemoteModeOn();
    setup.relayTokenSecret = QString::fromLatin1(RelayKeys::Token);
    setup.remoteTokenSecret = QString::fromLatin1(RelayKeys::RemoteToken);
    return setup;
}

RemoteSetup RemoteSetup::read()
{
    RemoteSetup setup = stored();
    setup.readTokens();
    return setup;
}

void RemoteSetup::readTokens()
{
    readRelayToken();
    readRemoteToken();
}

void RemoteSetup::readRelayToken()
{
    readToken(relayUrl, relayTokenSecret, relayToken);
}

void RemoteSetup::readRemoteToken()
{
    readToken(remoteUrl, remoteTokenSecret, remoteToken);
}

void RemoteSetup::readConnectionTokens()
{
    // The relay token must come first, because hasRelayHost() is false until it is read.
    readRelayToken();
    if (!hasRelayHost())
        readRemoteToken();
}

QFuture<RemoteSetup> RemoteSetup::readLater()
{
    // The capture calls stored() on the caller's thread, so settings changed later do not reach
    // the worker. The lambda is mutable because reading fills its own copy.
    return QtConcurrent::run([setup = stored()]() mutable {
        setup.readConnectionTokens();
        return setup;
    });
}

bool RemoteSetup::relaySignedIn() const
{
    return parsesAsUrl(relayUrl) && !relayToken.isEmpty();
}

bool RemoteSetup::hasRelayHost() const
{
    return relaySignedIn() && !relayHostId.isEmpty();
}

bool RemoteSetup::directConfigured() const
{
    return parsesAsUrl(remoteUrl) && !remoteToken.isEmpty();
}

bool RemoteSetup::available() const
{
    return hasRelayHost() || directConfigured();
}

std::optional<RemoteMethod> RemoteSetup::method() const
{
    if (hasRelayHost())
        return RemoteMethod::relay;
    if (directConfigured())
        return RemoteMethod::direct;
    return std::nullopt;
}

bool RemoteSetup::presumedRelaySignedIn() const
{
    return parsesAsUrl(relayUrl);
}

std::optional<RemoteMethod> RemoteSetup::presumedMethod() const
{
    if (presumedRelaySignedIn() && !relayHostId.isEmpty())
        return RemoteMethod::relay;
    if (parsesAsUrl(remoteUrl))
        return RemoteMethod::direct;
    return std::nullopt;
}

// Tokens and agent mode are left out, so a snapshot with its tokens read still matches one
// without.
bool RemoteSetup::sameAddresses(const RemoteSetup &other) const
{
    return relayUrl == other.relayUrl && relayHostId == other.relayHostId && remoteUrl == other.remoteUrl;
}

// Expects the tokens to be read already. The order of the tests matters, as each relies on the
// cases returned before it.
std::optional<QString> RemoteSetup::modeHint() const
{
    if (available() && agentModeOn)
        return std::nullopt;
    if (relaySignedIn() && !hasRelayHost())
        return QStringLiteral(
            "You're signed in to the relay but no laptop is selected yet. Run `remote hosts`, then "
            "`remote use <n>` — or pick a host in Settings → Remote (laptop). Make sure the companion "
            "app is running and signed in on the laptop.");
    if (available() && !agentModeOn)
        return QStringLiteral("A laptop is connected but agent remote mode is OFF, so commands run on-device. Turn it "
                              "on with `remote mode on`, then retry.");
    if (!relaySignedIn() && !parsesAsUrl(remoteUrl))
        return std::nullopt;
    // Left here is a usable direct address without its token and no relay sign-in.
    return QStringLiteral("Your laptop isn't connected right now. Check `remote status` and reconnect (the companion "
                          "app must be running on the laptop).");
}
