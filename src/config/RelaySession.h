#pragma once

#include "secrets/SecretStore.h"

#include <QFuture>
#include <QString>

#include <optional>

// The relay session and the laptop connection, as free functions over the
// standard user defaults and the secret store. Nothing is cached: every call
// reads the stores, so a change by any caller is seen by the next call.

// How the laptop is reached. The laptop settings model uses it as its Method.
enum class RemoteMethod { relay, direct };

namespace RelayKeys {
inline constexpr auto Url = "relay.url";
inline constexpr auto Email = "relay.email";
inline constexpr auto AccountId = "relay.accountId";
inline constexpr auto HostId = "relay.hostId";
inline constexpr auto HostName = "relay.hostName";
inline constexpr auto Token = "relay.token"; // secret, no scope prefix
inline constexpr auto RemoteUrl = "remote.url";
inline constexpr auto RemoteWorkspace = "remote.workspace";
inline constexpr auto RemoteAgentMode = "remote.agentMode";
inline constexpr auto RemoteWatch = "remote.watch";
inline constexpr auto RemoteToken = "remote.token"; // secret, no scope prefix
inline constexpr auto SimulatorDevice = "remote.simulatorDevice";
} // namespace RelayKeys

bool isRelaySignedIn();
// The same, or none when the keychain did not answer for the token.
std::optional<bool> isRelaySignedInIfAnswered();
bool hasRelayHost();
bool isRemoteAvailable();
std::optional<RemoteMethod> currentRemoteMethod();
bool isAgentRemoteModeOn();
// Whether continuous mirroring is wanted ("remote.watch", off when absent).
bool isRemoteWatchOn();
std::optional<QString> remoteModeHint();

// The "aid" member of the JSON object base64url-encoded in the token's first
// "."-separated piece; none when any step fails.
std::optional<QString> relayAccountID(const QString &token);

// True when the secret store took the token.
bool saveRelaySession(const QString &url, const QString &email, const QString &token);
void clearRelaySession();
// The same two with the token handed to the secret store's writer, so that the
// window's thread never waits on the keychain: they return at once, and a read
// of the token begun afterwards waits for the write. The future tells where
// the token went (keychain when a keychain took it).
QFuture<SecretWrite> saveRelaySessionLater(const QString &url, const QString &email, const QString &token);
void clearRelaySessionLater();
void selectRelayHost(const QString &hostId, const QString &hostName, const std::optional<QString> &workspace);
void disconnectRemote();
// The same with the tunnel's token handed to the secret store's writer.
void disconnectRemoteLater();

// Why a typed tunnel address is refused before anything is stored: an
// address of a host the tunnel token may not travel to (plain http to
// another computer, say). None for any other text; one that names no host
// is the caller's to judge.
inline constexpr auto RefusedTokenAddress
    = "Refused: a token goes only over https or to this computer. Nothing was changed.";
std::optional<QString> refusedTunnelAddress(const QString &urlText);

// The stored tunnel, address and token, as it was before a connection
// attempt, to put back when the attempt is refused after all.
struct StoredTunnel
{
    std::optional<QString> url;
    std::optional<QString> token;

    static StoredTunnel read();
    void restore() const;
};
// The relay account id as stored; empty when missing.
QString storedRelayAccountID();
// The simulator chosen for runs on the laptop; empty when none is pinned.
QString remoteSimulatorDevice();

// Derives "relay.accountId" from a stored token when it is missing.
void backfillRelayAccountID();
// The same with the token read on a worker; the future ends once the id is
// stored (at once when it was there already).
QFuture<void> backfillRelayAccountIDLater();
