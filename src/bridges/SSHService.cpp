#include "bridges/SSHService.h"

#include "secrets/SecretStore.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <memory>

namespace {

struct SessionCloser
{
    void operator()(ssh_session session) const
    {
        if (ssh_is_connected(session))
            ssh_disconnect(session);
        ssh_free(session);
    }
};
using Session = std::unique_ptr<ssh_session_struct, SessionCloser>;

struct KeyFree
{
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using Key = std::unique_ptr<ssh_key_struct, KeyFree>;

struct ChannelCloser
{
    void operator()(ssh_channel channel) const
    {
        ssh_channel_close(channel);
        ssh_channel_free(channel);
    }
};
using Channel = std::unique_ptr<ssh_channel_struct, ChannelCloser>;

SSHRunResult failure(const QString &text)
{
    SSHRunResult result;
    result.error = text;
    return result;
}

// Never asks for a passphrase: an encrypted key is simply unreadable.
int refusePassphrase(const char *, char *, size_t, int, int, void *)
{
    return -1;
}

// The private key in `secret`, when it is one of the kinds the client offers.
Key privateKey(const QString &secret)
{
    const QByteArray text = secret.trimmed().toUtf8();
    ssh_key parsed = nullptr;
    if (ssh_pki_import_privkey_base64(text.constData(), nullptr, refusePassphrase, nullptr, &parsed) != SSH_OK)
        return nullptr;
    Key key(parsed);
    switch (ssh_key_type(parsed)) {
    case SSH_KEYTYPE_ECDSA_P256:
    case SSH_KEYTYPE_ECDSA_P384:
    case SSH_KEYTYPE_ECDSA_P521:
    case SSH_KEYTYPE_ED25519:
        return key;
    default:
        return nullptr;
    }
}

QString lastError(ssh_session session)
{
    const QString text = QString::fromUtf8(ssh_get_error(session)).trimmed();
    return text.isEmpty() ? QStringLiteral("The SSH connection failed.") : text;
}

// A connected session, or the reason there is none.
Session connectTo(const SSHHostConfig &host, QString &error)
{
    if (host.port < 1 || host.port > 65535) {
        error = SSHService::portOutOfRangeText(host.port);
        return nullptr;
    }
    Session session(ssh_new());
    if (!session) {
        error = QStringLiteral("The SSH connection failed.");
        return nullptr;
    }
    ssh_session s = session.get();
    const int quiet = SSH_LOG_NOLOG;
    const bool readConfig = false;
    const int port = int(host.port);
    const long timeout = SSHService::ConnectTimeoutSeconds;
    const QByteArray name = host.host.toUtf8();
    const QByteArray user = host.username.toUtf8();
    ssh_options_set(s, SSH_OPTIONS_LOG_VERBOSITY, &quiet);
    ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &readConfig);
    // Pinning is ours: libssh must neither read nor write a known-hosts file.
    ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
    ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    // The host first: libssh reads a "user@" in it, which the user name below replaces.
    if (ssh_options_set(s, SSH_OPTIONS_HOST, name.constData()) != SSH_OK) {
        error = lastError(s);
        return nullptr;
    }
    ssh_options_set(s, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(s, SSH_OPTIONS_PORT, &port);
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
    if (ssh_connect(s) != SSH_OK) {
        error = lastError(s);
        return nullptr;
    }
    return session;
}

QString fingerprintOf(ssh_session session)
{
    ssh_key serverKey = nullptr;
    if (ssh_get_server_publickey(session, &serverKey) != SSH_OK)
        return QString::fromLatin1(SSHService::UnknownFingerprint);
    Key key(serverKey);
    unsigned char *hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(serverKey, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK)
        return QString::fromLatin1(SSHService::UnknownFingerprint);
    const QByteArray digest(reinterpret_cast<const char *>(hash), qsizetype(length));
    ssh_clean_pubkey_hash(&hash);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

// Standard output and standard error in the order they arrive, each stream
// decoded by its own stateful decoder, so that a character split between two
// reads stays whole.
// Past `maxBytes` the rest is dropped and the collector is full.
struct OutputCollector
{
    QStringDecoder out{QStringDecoder::Utf8};
    QStringDecoder err{QStringDecoder::Utf8};
    QString text;
    qint64 maxBytes = 0;
    qint64 received = 0;
    bool closed = false;
    bool full = false;

    static int data(ssh_session, ssh_channel, void *bytes, uint32_t length, int isStderr, void *self)
    {
        auto *collector = static_cast<OutputCollector *>(self);
        const qint64 room = std::max<qint64>(collector->maxBytes - collector->received, 0);
        const qsizetype kept = qsizetype(std::min<qint64>(room, qint64(length)));
        const QByteArrayView chunk(static_cast<const char *>(bytes), kept);
        collector->text += isStderr ? collector->err.decode(chunk) : collector->out.decode(chunk);
        collector->received += kept;
        if (kept < qsizetype(length))
            collector->full = true;
        return int(length);
    }
    static void close(ssh_session, ssh_channel, void *self) { static_cast<OutputCollector *>(self)->closed = true; }

    // A stream that ended inside a character ends with one replacement character.
    QString finished()
    {
        for (QStringDecoder *decoder : {&out, &err}) {
            if (!decoder->isValid())
                continue;
            // Feeding one byte that cannot continue a sequence shows whether
            // a partial character was pending.
            const QString tail = decoder->decode(QByteArrayView("\n", 1));
            if (tail.size() > 1)
                text += tail.chopped(1);
        }
        return text;
    }
};

} // namespace

QString SSHService::hostKeyMismatchText(const QString &expected, const QString &observed)
{
    return QStringLiteral("Host key changed!\nExpected %1\nGot %2\nRefusing to connect (possible MITM).")
        .arg(expected, observed);
}

QString SSHService::outputCutNote(qint64 maxBytes)
{
    return QStringLiteral("\n[output cut at %1 MB: the command was left before it finished]")
        .arg(double(maxBytes) / (1024.0 * 1024.0), 0, 'g', 3);
}

QString SSHService::portOutOfRangeText(qint64 port)
{
    return QStringLiteral("Port %1 is out of range: use a port from 1 to 65535.").arg(port);
}

QString SSHService::authenticationFailedText(const SSHHostConfig &host)
{
    const QString what = host.usesKey() ? QStringLiteral("key") : QStringLiteral("password");
    return QStringLiteral("The server refused the %1 for '%2'.").arg(what, host.username);
}

SSHRunResult SSHService::hostKey(const SSHHostConfig &host)
{
    QString error;
    Session session = connectTo(host, error);
    if (!session)
        return failure(error);
    SSHRunResult result;
    result.fingerprint = fingerprintOf(session.get());
    return result;
}

SSHRunResult SSHService::run(const SSHHostConfig &host, const QString &secret, const QString &command,
                             qint64 maxBytes)
{
    if (secret.isEmpty())
        return failure(QString::fromLatin1(NoSecretText));
    Key key;
    if (host.usesKey()) {
        key = privateKey(secret);
        if (!key)
            return failure(QString::fromLatin1(UnsupportedKeyText));
    }
    if (host.knownHostKey.isEmpty())
        return failure(QString::fromUtf8(NotPinnedText));

    QString error;
    Session session = connectTo(host, error);
    if (!session)
        return failure(error);
    ssh_session s = session.get();
    const QString fingerprint = fingerprintOf(s);
    if (fingerprint != host.knownHostKey)
        return failure(hostKeyMismatchText(host.knownHostKey, fingerprint));

    int authenticated = SSH_AUTH_ERROR;
    if (key) {
        authenticated = ssh_userauth_publickey(s, nullptr, key.get());
    } else {
        QByteArray password = secret.toUtf8();
        authenticated = ssh_userauth_password(s, nullptr, password.constData());
        password.fill('\0');
    }
    if (authenticated != SSH_AUTH_SUCCESS)
        return failure(authenticationFailedText(host));

    Channel channel(ssh_channel_new(s));
    if (!channel || ssh_channel_open_session(channel.get()) != SSH_OK)
        return failure(QString::fromLatin1(ChannelRefusedText));

    OutputCollector collector;
    collector.maxBytes = maxBytes;
    ssh_channel_callbacks_struct callbacks{};
    callbacks.userdata = &collector;
    callbacks.channel_data_function = &OutputCollector::data;
    callbacks.channel_close_function = &OutputCollector::close;
    ssh_callbacks_init(&callbacks);
    ssh_set_channel_callbacks(channel.get(), &callbacks);

    const QByteArray line = command.toUtf8();
    if (ssh_channel_request_exec(channel.get(), line.constData()) != SSH_OK)
        return failure(lastError(s));

    // Waits without a time-out for the server to close the channel; the
    // poll wakes every second only to notice a connection that went away.
    std::unique_ptr<ssh_event_struct, void (*)(ssh_event)> event(ssh_event_new(), &ssh_event_free);
    ssh_event_add_session(event.get(), s);
    bool broken = false;
    while (!collector.closed && !collector.full && !broken) {
        if (ssh_event_dopoll(event.get(), 1000) == SSH_ERROR)
            broken = true;
        else if (!collector.closed && (ssh_get_status(s) & (SSH_CLOSED | SSH_CLOSED_ERROR)))
            broken = true;
    }
    ssh_event_remove_session(event.get(), s);
    ssh_remove_channel_callbacks(channel.get(), &callbacks);
    if (!collector.closed && !collector.full)
        return failure(QString::fromLatin1(DroppedText));

    SSHRunResult result;
    result.output = collector.finished();
    result.fingerprint = fingerprint;
    if (collector.full) {
        // Closing the channel (when it goes) hangs up on the command.
        result.output += outputCutNote(maxBytes);
        result.cut = true;
    }
    return result;
}

QThreadPool &SSHService::workers()
{
    // Never destroyed, so that quitting does not wait for a running command.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(8);
        return made;
    }();
    return *pool;
}

QFuture<SSHRunResult> SSHService::runInBackground(const SSHHostConfig &host, const QString &typedSecret,
                                                  const QString &secretName, const QString &command)
{
    return QtConcurrent::run(&workers(), [host, typedSecret, secretName, command] {
        const QString secret = typedSecret.isEmpty() ? readSecret(secretName).value_or(QString()) : typedSecret;
        return run(host, secret, command);
    });
}

QFuture<SSHRunResult> SSHService::hostKeyInBackground(const SSHHostConfig &host)
{
    return QtConcurrent::run(&workers(), [host] { return hostKey(host); });
}
