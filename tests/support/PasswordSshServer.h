#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace vantle::test {

// An SSH server in this process on libssh's server API, for password
// authentication without an account of the machine: it accepts one user name
// and password, runs each exec request's command with /bin/sh and sends what
// it printed (standard output and error together), its exit status and a
// close. Connections are served one after the other on a thread of its own.
class PasswordSshServer
{
public:
    PasswordSshServer(QString user, QString password);
    ~PasswordSshServer();
    PasswordSshServer(const PasswordSshServer &) = delete;
    PasswordSshServer &operator=(const PasswordSshServer &) = delete;

    bool start();
    int port() const { return m_port; }
    QString hostFingerprint() const;
    int passwordAttempts() const { return m_attempts.load(); }

private:
    void serve();
    void serveOne(void *session);

    QString m_user;
    QString m_password;
    QTemporaryDir m_dir;
    void *m_bind = nullptr;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_attempts{0};
    std::thread m_thread;
};

} // namespace vantle::test
