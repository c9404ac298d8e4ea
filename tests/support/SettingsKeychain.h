#pragma once

#include "platform/KeychainBackend.h"
#include "secrets/SecretStore.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

// The test session's real keychain, able to refuse what a locked or broken
// one would: additions (the secret then goes to the private file) or any
// answer to a removal. Counts the storage probes that reach it and records
// on which thread each item was read. Install it with install() and take it
// out with uninstall().
class SettingsKeychain : public KeychainBackend
{
public:
    explicit SettingsKeychain(std::shared_ptr<KeychainBackend> real)
        : m_real(std::move(real))
    {
    }

    static std::shared_ptr<SettingsKeychain> install()
    {
        SecretStore::setKeychainsForTesting(nullptr, nullptr);
        auto keychain = std::make_shared<SettingsKeychain>(SecretStore::keychain());
        SecretStore::setKeychainsForTesting(keychain, nullptr);
        return keychain;
    }
    static void uninstall() { SecretStore::setKeychainsForTesting(nullptr, nullptr); }

    KeychainRead read(const QString &account) override
    {
        {
            QMutexLocker lock(&m_mutex);
            (onWindowThread() ? m_readsOnWindowThread : m_readsElsewhere).append(account);
        }
        return m_real->read(account);
    }
    bool add(const QString &account, const QByteArray &data) override
    {
        if (account.startsWith(QLatin1String(ProbeSecretPrefix))) {
            QMutexLocker lock(&m_mutex);
            probeNames.insert(account);
            if (onWindowThread())
                probeOnWindowThread = true;
        }
        if (refuseAdds)
            return false;
        return m_real->add(account, data);
    }
    KeychainOutcome remove(const QString &account) override
    {
        if (silentRemoves)
            return KeychainOutcome::Unreachable;
        return m_real->remove(account);
    }
    QStringList accounts() override { return m_real->accounts(); }

    std::atomic<bool> refuseAdds{false};
    std::atomic<bool> silentRemoves{false};
    // The names of the probe secrets written (a probe may write its secret twice).
    int probes() const
    {
        QMutexLocker lock(&m_mutex);
        return int(probeNames.size());
    }
    std::atomic<bool> probeOnWindowThread{false};

    // The names read since the last clearReads(), by thread.
    QStringList readsOnWindowThread() const
    {
        QMutexLocker lock(&m_mutex);
        return m_readsOnWindowThread;
    }
    QStringList readsElsewhere() const
    {
        QMutexLocker lock(&m_mutex);
        return m_readsElsewhere;
    }
    void clearReads()
    {
        QMutexLocker lock(&m_mutex);
        m_readsOnWindowThread.clear();
        m_readsElsewhere.clear();
    }

private:
    static bool onWindowThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }


    std::shared_ptr<KeychainBackend> m_real;
    mutable QMutex m_mutex;
    QSet<QString> probeNames;
    QStringList m_readsOnWindowThread;
    QStringList m_readsElsewhere;
};
