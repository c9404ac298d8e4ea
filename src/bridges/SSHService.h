#pragma once

#include "bridges/SSHHostConfig.h"

#include <QFuture>
#include <QString>

#include <optional>

class QThreadPool;

// What one SSH call brought back: the text the command wrote (standard output
// and standard error in arrival order) and the fingerprint of the host key the
// server presented, or the reason it failed, written for the user.
struct SSHRunResult
{
    QString output;
    QString fingerprint;
    std::optional<QString> error;
    // The output reached the cap: the command was left and the text ends
    // with a note saying so.
    bool cut = false;

    bool ok() const { return !error; }
};

// Runs one command on one SSH host over libssh: a session of its own per call,
// blocking, no SSH configuration or known-hosts file read, libssh's logging
// off, 15 s to connect and no time-out after. The host key is compared with the
// host's pinned fingerprint right after connecting and before any
// authentication; nothing pinned, nothing is sent. One authentication offer:
// the password, or a private key (EC on P-256/384/521, or Ed25519) that is not
// encrypted. Call the blocking functions off the window's thread, e.g. on
// workers().
class SSHService
{
public:
    static constexpr auto NoSecretText = "No password or key set for this host.";
    static constexpr auto UnsupportedKeyText
        = "Couldn't read that private key. Use a PEM key (P-256/384/521 or Ed25519) or a password.";
    static constexpr auto ChannelRefusedText = "Server refused a session channel.";
    static constexpr auto NotPinnedText
        = "No host key is pinned for this host yet. Run Test connection for it in Settings → Remote Hosts (SSH).";
    static constexpr auto DroppedText = "The connection closed before the command finished.";
    static constexpr auto UnknownFingerprint = "SHA256:unknown";
    static constexpr int ConnectTimeoutSeconds = 15;
    // The most output one call keeps; the channel is closed past it.
    static constexpr qint64 MaxOutputBytes = 16 * 1024 * 1024;

    // The line that ends an output cut at `maxBytes`.
    static QString outputCutNote(qint64 maxBytes);

    // "Host key changed!" with both fingerprints.
    static QString hostKeyMismatchText(const QString &expected, const QString &observed);
    static QString portOutOfRangeText(qint64 port);
    static QString authenticationFailedText(const SSHHostConfig &host);

    // Runs `command` on a host whose key is pinned; blocks until the server
    // closes the command's channel or the output reaches `maxBytes`. A
    // connection that drops first is a failure.
    static SSHRunResult run(const SSHHostConfig &host, const QString &secret, const QString &command,
                            qint64 maxBytes = MaxOutputBytes);
    // Connects, reads the server's host key and disconnects, authenticating
    // with nothing: the fingerprint a user is asked to trust.
    static SSHRunResult hostKey(const SSHHostConfig &host);

    // The threads the blocking calls run on. Quitting the program never waits
    // for them: a command may run for ever.
    static QThreadPool &workers();
    // run() on workers(), with the secret read there from the secret store
    // under `secretName` when `typedSecret` is empty.
    static QFuture<SSHRunResult> runInBackground(const SSHHostConfig &host, const QString &typedSecret,
                                                 const QString &secretName, const QString &command);
    static QFuture<SSHRunResult> hostKeyInBackground(const SSHHostConfig &host);
};
