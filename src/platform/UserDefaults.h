#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// A suite of user defaults: one INI file under AppPaths::configDir(). The
// standard suite holds the app-wide keys; other suites (per-account scopes)
// are separate files named after the suite. Safe to use from any thread.
// Objects over one suite in one process see each other's values at once (Qt
// shares one parsed file between them).
class UserDefaults
{
public:
    static constexpr auto StandardSuiteName = "standard";

    // Opens the suite under the current AppPaths::configDir().
    explicit UserDefaults(const QString &name = QString::fromLatin1(StandardSuiteName));

    static UserDefaults &standard();
    static UserDefaults &suite(const QString &name);

    QString name() const { return m_name; }
    QString filePath() const;

    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    bool contains(const QString &key) const;
    // Each change is written at once. False when the file could not be
    // written: the value still holds for this process, and the next write
    // that succeeds stores it with everything older.
    bool setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);
    QStringList keys() const;
    bool sync();
    // Whether the last write of this suite failed.
    bool writeFailed() const;

    // Reopens every suite under the current AppPaths::configDir() (tests only).
    static void reopenAllForTesting();

private:
    void open();
    // Writes pending changes; on a failure keeps them and warns once until a
    // write succeeds again. Called with m_mutex held.
    bool syncLocked();
    // QSettings keeps its first error for good: after a failed write the next
    // write goes through a fresh object over the same file, holding what this
    // one holds, which can tell when writing works again.
    void renewAfterFailure();

    QString m_name;
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    bool m_writeFailed = false;
};
