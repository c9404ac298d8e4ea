#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace {

struct Roots
{
    QString documents;
    QString appData;
    QString config;
    QString cache;
    QString home;
    QString resources;
};

QMutex rootsMutex;

QString firstOr(QStandardPaths::StandardLocation location, const QString &fallback)
{
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? fallback : path;
}

QString findResources()
{
    const QString fromEnv = qEnvironmentVariable("VANTLE_RESOURCES_DIR");
    if (!fromEnv.isEmpty())
        return QDir(fromEnv).absolutePath();
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    for (const QString &candidate : {appDir + QStringLiteral("/../share/vantle-agent"),
                                     appDir + QStringLiteral("/resources"), QStringLiteral(VANTLE_SOURCE_RESOURCES)}) {
        if (!candidate.isEmpty() && QDir(candidate).exists())
            return QDir(candidate).canonicalPath();
    }
    return {};
}

Roots &roots()
{
    static Roots r = [] {
        Roots made;
        made.home = QDir::homePath();
        made.documents = firstOr(QStandardPaths::DocumentsLocation, made.home + QStringLiteral("/Documents"));
        made.appData = firstOr(QStandardPaths::GenericDataLocation, made.home + QStringLiteral("/.local/share"))
                       + QStringLiteral("/vantle-agent");
        made.config = firstOr(QStandardPaths::GenericConfigLocation, made.home + QStringLiteral("/.config"))
                      + QStringLiteral("/vantle-agent");
        made.cache = firstOr(QStandardPaths::GenericCacheLocation, made.home + QStringLiteral("/.cache"))
                     + QStringLiteral("/vantle-agent");
        made.resources = findResources();
        return made;
    }();
    return r;
}

QString lockedRoot(QString Roots::*member)
{
    QMutexLocker lock(&rootsMutex);
    return roots().*member;
}

} // namespace

QString AppPaths::documentsDir()
{
    return lockedRoot(&Roots::documents);
}

QString AppPaths::appDataDir()
{
    return lockedRoot(&Roots::appData);
}

QString AppPaths::configDir()
{
    return lockedRoot(&Roots::config);
}

QString AppPaths::cacheDir()
{
    return lockedRoot(&Roots::cache);
}

QString AppPaths::inboxDir()
{
    return appDataDir() + QStringLiteral("/Inbox");
}

QString AppPaths::homeDir()
{
    return lockedRoot(&Roots::home);
}

QString AppPaths::resourcesDir()
{
    QMutexLocker lock(&rootsMutex);
    Roots &r = roots();
    if (r.resources.isEmpty())
        r.resources = findResources();
    return r.resources;
}

void AppPaths::overrideForTesting(const QString &root)
{
    QMutexLocker lock(&rootsMutex);
    Roots &r = roots();
    r.home = root;
    r.documents = root + QStringLiteral("/Documents");
    r.appData = root + QStringLiteral("/.local/share/vantle-agent");
    r.config = root + QStringLiteral("/.config/vantle-agent");
    r.cache = root + QStringLiteral("/.cache/vantle-agent");
    r.resources = findResources();
    for (const QString &dir : {r.documents, r.appData, r.config})
        QDir().mkpath(dir);
}
