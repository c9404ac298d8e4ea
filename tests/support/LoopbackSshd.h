#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vantle::test {

// A private OpenSSH server on a free loopback port: its own temporary host key
// and configuration, key authentication for the user running the tests
// through the configuration's own authorized-keys file, and a debug log the
// tests read. The system's sshd and its files are never used.
class LoopbackSshd
{
public:
    // Client keys it accepts, all unencrypted: OpenSSH Ed25519 and PEM ECDSA.
    enum class ClientKey { ed25519, p256, p384, p521 };

    LoopbackSshd();
    ~LoopbackSshd();
    LoopbackSshd(const LoopbackSshd &) = delete;
    LoopbackSshd &operator=(const LoopbackSshd &) = delete;

    // False (with the reason in error()) when sshd could not be started.
    bool start();
    QString error() const { return m_error; }

    int port() const { return m_port; }
    QString user() const;
    QString privateKey(ClientKey key) const;
    // "SHA256:…" of the server's host key, as ssh-keygen prints it.
    QString hostFingerprint() const;
    // The fingerprint of some other key, for pinning the wrong one.
    QString otherFingerprint() const;
    // A key of a kind the client does not offer, and an encrypted one.
    QString rsaKey() const;
    QString encryptedKey() const;

    QString log() const;
    // Waits until the log shows that `count` connections have ended.
    bool waitForClosedConnections(int count, int timeoutMs = 10000) const;
    int connectionsSeen() const;
    // Whether any authentication request reached the server.
    bool sawAuthentication() const;

    static int freeLoopbackPort();
    static QString fingerprintOfPublicKey(const QString &path);

private:
    bool keygen(const QStringList &arguments);
    QString path(const QString &name) const;

    QTemporaryDir m_dir;
    QProcess m_sshd;
    int m_port = 0;
    QString m_error;
};

} // namespace vantle::test
