#include "support/PasswordSshServer.h"

#include "support/LoopbackSshd.h"

#include <QDir>
#include <QProcess>

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>

// The message accessor for the password is deprecated in favour of server
// callbacks, which would make this small test server much larger.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace vantle::test {

PasswordSshServer::PasswordSshServer(QString user, QString password)
    : m_user(std::move(user))
    , m_password(std::move(password))
    , m_dir(QDir::tempPath() + QStringLiteral("/vantle-sshd-XXXXXX"))
{
}

PasswordSshServer::~PasswordSshServer()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_bind)
        ssh_bind_free(static_cast<ssh_bind>(m_bind));
}

QString PasswordSshServer::hostFingerprint() const
{
    return LoopbackSshd::fingerprintOfPublicKey(m_dir.filePath(QStringLiteral("host_ed25519.pub")));
}

bool PasswordSshServer::start()
{
    const QString hostKey = m_dir.filePath(QStringLiteral("host_ed25519"));
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-N"), QString(), QStringLiteral("-t"),
                  QStringLiteral("ed25519"), QStringLiteral("-f"), hostKey});
    if (!keygen.waitForFinished(30000) || keygen.exitCode() != 0)
        return false;
    ssh_bind bind = ssh_bind_new();
    m_bind = bind;
    const QByteArray keyPath = hostKey.toUtf8();
    const int port = 0;
    ssh_bind_options_set(bind, SSH_BIND_OPTIONS_BINDADDR, "127.0.0.1");
    ssh_bind_options_set(bind, SSH_BIND_OPTIONS_BINDPORT, &port);
    ssh_bind_options_set(bind, SSH_BIND_OPTIONS_HOSTKEY, keyPath.constData());
    if (ssh_bind_listen(bind) != SSH_OK)
        return false;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(ssh_bind_get_fd(bind), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void PasswordSshServer::serve()
{
    auto *bind = static_cast<ssh_bind>(m_bind);
    while (!m_stopping) {
        // Waits for a client in short steps, so that the destructor can stop it.
        pollfd waiting{ssh_bind_get_fd(bind), POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        ssh_session session = ssh_new();
        if (ssh_bind_accept(bind, session) == SSH_OK && ssh_handle_key_exchange(session) == SSH_OK)
            serveOne(session);
        ssh_disconnect(session);
        ssh_free(session);
    }
}

void PasswordSshServer::serveOne(void *opaque)
{
    auto *session = static_cast<ssh_session>(opaque);
    bool authenticated = false;
    ssh_channel channel = nullptr;
    while (ssh_message message = ssh_message_get(session)) {
        const int type = ssh_message_type(message);
        const int subtype = ssh_message_subtype(message);
        bool replied = false;
        if (type == SSH_REQUEST_AUTH && subtype == SSH_AUTH_METHOD_PASSWORD) {
            ++m_attempts;
            if (QString::fromUtf8(ssh_message_auth_user(message)) == m_user
                && QString::fromUtf8(ssh_message_auth_password(message)) == m_password) {
                authenticated = true;
                ssh_message_auth_reply_success(message, 0);
                replied = true;
            }
        } else if (type == SSH_REQUEST_CHANNEL_OPEN && subtype == SSH_CHANNEL_SESSION && authenticated) {
            channel = ssh_message_channel_request_open_reply_accept(message);
            replied = channel != nullptr;
        } else if (type == SSH_REQUEST_CHANNEL && subtype == SSH_CHANNEL_REQUEST_EXEC && channel) {
            const QByteArray command = QByteArray(ssh_message_channel_request_command(message)) + " 2>&1";
            ssh_message_channel_request_reply_success(message);
            ssh_message_free(message);
            QByteArray output;
            FILE *pipe = ::popen(command.constData(), "r");
            int status = 255;
            if (pipe) {
                char buffer[4096];
                size_t got = 0;
                while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                    output.append(buffer, qsizetype(got));
                status = WEXITSTATUS(::pclose(pipe));
            }
            if (!output.isEmpty())
                ssh_channel_write(channel, output.constData(), uint32_t(output.size()));
            ssh_channel_request_send_exit_status(channel, status);
            ssh_channel_send_eof(channel);
            ssh_channel_close(channel);
            ssh_channel_free(channel);
            return;
        }
        if (!replied) {
            if (type == SSH_REQUEST_AUTH)
                ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_PASSWORD);
            ssh_message_reply_default(message);
        }
        ssh_message_free(message);
    }
}

} // namespace vantle::test
