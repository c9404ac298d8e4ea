#include "support/LoopbackSshd.h"

#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <pwd.h>
#include <unistd.h>

namespace vantle::test {

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

LoopbackSshd::LoopbackSshd()
    // sshd's configuration takes paths without blanks.
    : m_dir(QDir::tempPath() + QStringLiteral("/vantle-sshd-XXXXXX"))
{
}

LoopbackSshd::~LoopbackSshd()
{
    if (m_sshd.state() != QProcess::NotRunning) {
        m_sshd.terminate();
        if (!m_sshd.waitForFinished(5000)) {
            m_sshd.kill();
            m_sshd.waitForFinished(5000);
        }
    }
}

QString LoopbackSshd::path(const QString &name) const
{
    return m_dir.filePath(name);
}

QString LoopbackSshd::user() const
{
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

int LoopbackSshd::freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool LoopbackSshd::keygen(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ssh-keygen"), QStringList{QStringLiteral("-q"), QStringLiteral("-N")} + arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        m_error = QStringLiteral("ssh-keygen failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

QString LoopbackSshd::fingerprintOfPublicKey(const QString &publicKey)
{
    QProcess process;
    process.start(QStringLiteral("ssh-keygen"),
                  {QStringLiteral("-lf"), publicKey, QStringLiteral("-E"), QStringLiteral("sha256")});
    process.waitForFinished(30000);
    const QStringList fields = QString::fromLatin1(process.readAllStandardOutput()).split(u' ');
    return fields.size() > 1 ? fields.at(1) : QString();
}

bool LoopbackSshd::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // sshd refuses to start without its privilege-separation folder.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    const bool keys = keygen({QString(), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-f"),
                              path(QStringLiteral("host_ed25519"))})
                      && keygen({QString(), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-f"),
                                 path(QStringLiteral("client_ed25519"))})
                      && keygen({QString(), QStringLiteral("-t"), QStringLiteral("ecdsa"), QStringLiteral("-b"),
                                 QStringLiteral("256"), QStringLiteral("-m"), QStringLiteral("PEM"),
                                 QStringLiteral("-f"), path(QStringLiteral("client_p256"))})
                      && keygen({QString(), QStringLiteral("-t"), QStringLiteral("ecdsa"), QStringLiteral("-b"),
                                 QStringLiteral("384"), QStringLiteral("-m"), QStringLiteral("PEM"),
                                 QStringLiteral("-f"), path(QStringLiteral("client_p384"))})
                      && keygen({QString(), QStringLiteral("-t"), QStringLiteral("ecdsa"), QStringLiteral("-b"),
                                 QStringLiteral("521"), QStringLiteral("-m"), QStringLiteral("PEM"),
                                 QStringLiteral("-f"), path(QStringLiteral("client_p521"))});
    if (!keys)
        return false;
    QFile authorized(path(QStringLiteral("authorized_keys")));
    if (!authorized.open(QIODevice::WriteOnly))
        return false;
    for (const char *name : {"client_ed25519.pub", "client_p256.pub", "client_p384.pub", "client_p521.pub"})
        authorized.write(readAll(path(QString::fromLatin1(name))));
    authorized.close();

    m_port = freeLoopbackPort();
    const QString config = QStringLiteral("Port %1\n"
                                          "ListenAddress 127.0.0.1\n"
                                          "HostKey %2\n"
                                          "PidFile %3\n"
                                          "AuthorizedKeysFile %4\n"
                                          "StrictModes no\n"
                                          "UsePAM no\n"
                                          "PermitRootLogin yes\n"
                                          "PubkeyAuthentication yes\n"
                                          "PasswordAuthentication no\n"
                                          "KbdInteractiveAuthentication no\n"
                                          "LogLevel DEBUG1\n"
                                          "AllowUsers %5\n")
                               .arg(m_port)
                               .arg(path(QStringLiteral("host_ed25519")), path(QStringLiteral("sshd.pid")),
                                    path(QStringLiteral("authorized_keys")), user());
    QFile configFile(path(QStringLiteral("sshd_config")));
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(config.toUtf8()) < 0)
        return false;
    configFile.close();

    m_sshd.setStandardOutputFile(QProcess::nullDevice());
    m_sshd.setStandardErrorFile(QProcess::nullDevice());
    // A log file of its own: logging to standard error would reach the
    // clients' commands' standard error.
    m_sshd.start(QStringLiteral("/usr/sbin/sshd"),
                 {QStringLiteral("-D"), QStringLiteral("-E"), path(QStringLiteral("sshd.log")), QStringLiteral("-f"),
                  path(QStringLiteral("sshd_config"))});
    const bool listening = waitUntil(
        [&] {
            return m_sshd.state() == QProcess::NotRunning
                   || log().contains(QStringLiteral("Server listening on 127.0.0.1 port %1").arg(m_port));
        },
        20000);
    if (!listening || m_sshd.state() == QProcess::NotRunning) {
        m_error = QStringLiteral("sshd did not start: ") + log();
        return false;
    }
    return true;
}

QString LoopbackSshd::privateKey(ClientKey key) const
{
    static const char *const names[] = {"client_ed25519", "client_p256", "client_p384", "client_p521"};
    return QString::fromUtf8(readAll(path(QString::fromLatin1(names[int(key)]))));
}

QString LoopbackSshd::hostFingerprint() const
{
    return fingerprintOfPublicKey(path(QStringLiteral("host_ed25519.pub")));
}

QString LoopbackSshd::otherFingerprint() const
{
    return fingerprintOfPublicKey(path(QStringLiteral("client_ed25519.pub")));
}

QString LoopbackSshd::rsaKey() const
{
    const QString name = path(QStringLiteral("client_rsa"));
    if (!QFile::exists(name))
        const_cast<LoopbackSshd *>(this)->keygen({QString(), QStringLiteral("-t"), QStringLiteral("rsa"),
                                                  QStringLiteral("-b"), QStringLiteral("2048"), QStringLiteral("-m"),
                                                  QStringLiteral("PEM"), QStringLiteral("-f"), name});
    return QString::fromUtf8(readAll(name));
}

QString LoopbackSshd::encryptedKey() const
{
    const QString name = path(QStringLiteral("client_encrypted"));
    if (!QFile::exists(name)) {
        QProcess process;
        process.start(QStringLiteral("ssh-keygen"),
                      {QStringLiteral("-q"), QStringLiteral("-N"), QStringLiteral("correct horse"),
                       QStringLiteral("-t"), QStringLiteral("ecdsa"), QStringLiteral("-m"), QStringLiteral("PEM"),
                       QStringLiteral("-f"), name});
        process.waitForFinished(30000);
    }
    return QString::fromUtf8(readAll(name));
}

QString LoopbackSshd::log() const
{
    return QString::fromUtf8(readAll(path(QStringLiteral("sshd.log"))));
}

int LoopbackSshd::connectionsSeen() const
{
    return int(log().count(QStringLiteral("Connection from 127.0.0.1")));
}

bool LoopbackSshd::waitForClosedConnections(int count, int timeoutMs) const
{
    // The session process of each connection logs this as it ends.
    return waitUntil(
        [&] {
            const QString text = log();
            return text.count(QStringLiteral("Closing connection to 127.0.0.1"))
                       + text.count(QStringLiteral("Connection closed by 127.0.0.1"))
                       + text.count(QStringLiteral("Connection reset by 127.0.0.1"))
                   >= count;
        },
        timeoutMs);
}

bool LoopbackSshd::sawAuthentication() const
{
    const QString text = log();
    return text.contains(QStringLiteral("userauth-request")) || text.contains(QStringLiteral("Accepted "))
           || text.contains(QStringLiteral("Failed "));
}

} // namespace vantle::test
