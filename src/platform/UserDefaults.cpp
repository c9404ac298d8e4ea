#include "platform/UserDefaults.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <map>

namespace {

QMutex registryMutex;

std::map<QString, std::unique_ptr<UserDefaults>> &registry()
{
    static std::map<QString, std::unique_ptr<UserDefaults>> suites;
    return suites;
}

} // namespace

UserDefaults::UserDefaults(const QString &name)
    : m_name(name)
{
    open();
}

void UserDefaults::open()
{
    QDir().mkpath(AppPaths::configDir());
    m_settings = std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
}

UserDefaults &UserDefaults::standard()
{
    return suite(QString::fromLatin1(StandardSuiteName));
}

UserDefaults &UserDefaults::suite(const QString &name)
{
    QMutexLocker lock(&registryMutex);
    auto &suites = registry();
    auto it = suites.find(name);
    if (it == suites.end())
        it = suites.emplace(name, std::unique_ptr<UserDefaults>(new UserDefaults(name))).first;
    return *it->second;
}

QString UserDefaults::filePath() const
{
    return AppPaths::configDir() + QLatin1Char('/') + m_name + QStringLiteral(".ini");
}

QVariant UserDefaults::value(const QString &key, const QVariant &fallback) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->value(key, fallback);
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

bool UserDefaults::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    renewAfterFailure();
    m_settings->setValue(key, value);
    return syncLocked();
}

bool UserDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    renewAfterFailure();
    m_settings->remove(key);
    return syncLocked();
}

QStringList UserDefaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->allKeys();
}

bool UserDefaults::sync()
{
    QMutexLocker lock(&m_mutex);
    renewAfterFailure();
    return syncLocked();
}

bool UserDefaults::writeFailed() const
{
    QMutexLocker lock(&m_mutex);
    return m_writeFailed;
}

bool UserDefaults::syncLocked()
{
    m_settings->sync();
    // A format error is about what was read; only an access error says the write failed.
    if (m_settings->status() != QSettings::AccessError) {
        // Suites hold things like an MCP server's environment: owner only.
        QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_writeFailed = false;
        return true;
    }
    if (!m_writeFailed)
        qWarning("Settings could not be saved to %s", qPrintable(filePath()));
    m_writeFailed = true;
    return false;
}

void UserDefaults::renewAfterFailure()
{
    if (!m_writeFailed)
        return;
    // Made just before the next write, not right after the failure: the new
    // object writes what is pending as it opens, and a failure then would
    // stick to it as well.
    auto fresh = std::make_unique<QSettings>(filePath(), QSettings::IniFormat);
    const QStringList kept = m_settings->allKeys();
    for (const QString &key : fresh->allKeys()) {
        if (!kept.contains(key))
            fresh->remove(key);
    }
    for (const QString &key : kept)
        fresh->setValue(key, m_settings->value(key));
    m_settings = std::move(fresh);
}

void UserDefaults::reopenAllForTesting()
{
    QMutexLocker lock(&registryMutex);
    for (auto &[name, suite] : registry()) {
        QMutexLocker suiteLock(&suite->m_mutex);
        suite->open();
        suite->m_writeFailed = false;
    }
}
