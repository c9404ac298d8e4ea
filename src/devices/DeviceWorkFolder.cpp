/*
 * Builds paths inside one private folder below the cache folder. The folder is checked again at
 * every request, and an empty path passes the failure on to the caller. Only the folder itself is
 * made here, not the files or subfolders named in it.
 */
#include "devices/DeviceWorkFolder.h"

#include "platform/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int DigestLength = 16;

// A folder of this user (not a link), closed to everyone else.
bool makePrivate(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    // An existing entry is accepted for now; the checks below decide whether it can be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat does not follow links, so a link to a folder fails the directory test.
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // Tightens an existing folder, for example from 0755 to 0700.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString DeviceWorkFolder::path()
{
    const QString cache = AppPaths::cacheDir();
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString folder = cache + QLatin1Char('/') + QLatin1String(FolderName);
    return makePrivate(folder) ? folder : QString();
}

QString DeviceWorkFolder::newDeviceListFile()
{
    const QString folder = path();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/devs-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
           + QStringLiteral(".json");
}

QString DeviceWorkFolder::derivedDataFor(const QString &containerPath)
{
    const QString folder = path();
    if (folder.isEmpty())
        return {};
    // The same path text gives the same folder every time, so later builds can reuse it. 16 hex
    // digits keep 64 bits of the hash.
    const QByteArray digest = QCryptographicHash::hash(containerPath.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + QStringLiteral("/derived/") + QString::fromLatin1(digest.left(DigestLength));
}
