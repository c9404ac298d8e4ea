#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// A suite of user defaults: one INI file under AppPaths::configDir(). The
// standard suite holds the app-wide keys; other suites (per-account scopes)
// are separate files named after the suite. Each suite has one instance for
// the life of the process, safe to use from any thread.
class UserDefaults
{
public:
    static constexpr auto StandardSuiteName = "standard";

    static UserDefaults &standard();
    static UserDefaults &suite(const QString &name);

    QString name() const { return m_name; }
    QString filePath() const;

    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    QStringList keys() const;
    void sync();

    // Reopens every suite under the current AppPaths::configDir() (tests only).
    static void reopenAllForTesting();

private:
    explicit UserDefaults(const QString &name);
    void open();

    QString m_name;
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};
