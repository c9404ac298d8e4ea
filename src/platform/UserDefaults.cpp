#include "platform/UserDefaults.h"

#include "platform/AppPaths.h"

#include <QDir>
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

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_settings->setValue(key, value);
    m_settings->sync();
}

void UserDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_settings->remove(key);
    m_settings->sync();
}

QStringList UserDefaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->allKeys();
}

void UserDefaults::sync()
{
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
}

void UserDefaults::reopenAllForTesting()
{
    QMutexLocker lock(&registryMutex);
    for (auto &[name, suite] : registry()) {
        QMutexLocker suiteLock(&suite->m_mutex);
        suite->open();
    }
}
