#pragma once

#include "platform/SecretServiceKeychain.h"
#include "secrets/SecretStore.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <chrono>
#include <memory>

namespace vantle::test {

// A Secret Service of the test's own on the session bus that answers every
// search and every new item only after `delay` (tests/fixtures/keychain),
// and a keychain that talks to it as the program's does to the desktop's.
// Its items live as long as it does.
class SlowSecretService
{
public:
    explicit SlowSecretService(std::chrono::milliseconds delay = std::chrono::milliseconds(2000))
        : m_delay(delay)
        , m_busName(QStringLiteral("org.vantle.test.SlowSecrets.n")
                    + QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        // Debian's interpreter, which has the D-Bus and GLib bindings.
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStandardPaths::findExecutable(QStringLiteral("python3"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python, {QStringLiteral(VANTLE_TEST_FIXTURES "/keychain/slow_secret_service.py"), m_busName,
                                 QString::number(delay.count() / 1000.0)});
        if (!m_process.waitForStarted(10000))
            return;
        while (m_process.state() == QProcess::Running && !m_process.canReadLine())
            m_process.waitForReadyRead(10000);
        m_ready = m_process.readLine().trimmed() == "ready";
    }

    ~SlowSecretService()
    {
        m_keychain.reset();
        m_process.closeWriteChannel(); // the service ends when its input closes
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    SlowSecretService(const SlowSecretService &) = delete;

    // The longest the window's thread may hold while this service is in
    // place. A wait on it is a gap of its whole delay at least; what the
    // window does itself on a loaded machine stays well under a quarter of
    // it (three frames held on a quiet machine, not under a loaded suite).
    double longestWindowGapMs() const { return double(m_delay.count()) / 4.0; }
    SlowSecretService &operator=(const SlowSecretService &) = delete;

    bool isReady() const { return m_ready; }
    QString busName() const { return m_busName; }

    // A keychain on this service, with the program's own time limit.
    std::shared_ptr<KeychainBackend> keychain()
    {
        if (!m_keychain)
            m_keychain = std::make_shared<SecretServiceKeychain>(SecretStore::serviceName(),
                                                                 std::chrono::milliseconds(3000), m_busName);
        return m_keychain;
    }

private:
    std::chrono::milliseconds m_delay;
    QString m_busName;
    QProcess m_process;
    bool m_ready = false;
    std::shared_ptr<SecretServiceKeychain> m_keychain;
};

} // namespace vantle::test
