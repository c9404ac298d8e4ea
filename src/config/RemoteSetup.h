#pragma once

#include "config/RelaySession.h"

#include <QFuture>
#include <QString>

#include <optional>

// The stored settings that decide the laptop connection, taken at one moment
// with its tokens named only. A keyring slow to answer must not hold up the
// window's thread, so that thread takes stored() and another one calls
// readTokens() before asking anything that depends on a token.
struct RemoteSetup
{
    QString relayUrl;
    QString relayHostId;
    QString remoteUrl;
    bool agentModeOn = false;
    // The secrets to read into the tokens below (readTokens); empty once read.
    QString relayTokenSecret;
    QString remoteTokenSecret;
    QString relayToken;
    QString remoteToken;

    // The settings as stored now; no secret is read.
    static RemoteSetup stored();
    // stored() with its tokens read.
    static RemoteSetup read();
    // Reads each named token whose address is usable; any thread.
    void readTokens();
    // The same for one of the two.
    void readRelayToken();
    void readRemoteToken();
    // The tokens the connection's method and client need: the relay's, and
    // the direct address's only when no relay laptop is set.
    void readConnectionTokens();
    // stored() taken now, its connection tokens read on a worker: for the
    // window's thread, which never waits on the keychain.
    static QFuture<RemoteSetup> readLater();

    bool relaySignedIn() const;
    bool hasRelayHost() const;
    bool directConfigured() const;
    bool available() const;
    std::optional<RemoteMethod> method() const;
    // The same two before the tokens are read, as if each stored address held
    // its token (as it nearly always does).
    bool presumedRelaySignedIn() const;
    std::optional<RemoteMethod> presumedMethod() const;
    // Whether the stored addresses and laptop are those of `other`.
    bool sameAddresses(const RemoteSetup &other) const;
    // Why a command would not run on the laptop; none when it would, or when
    // no laptop was ever set up.
    std::optional<QString> modeHint() const;
};
