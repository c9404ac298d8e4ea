/*
 * Checks where DeviceWorkFolder puts its folder and files, that the folder has mode 0700 whether
 * it is new or already there, and that nothing is handed out when a symbolic link sits in its
 * place.
 */
#include "devices/DeviceWorkFolder.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

unsigned modeOf(const QString &path)
{
    // lstat looks at a link itself, not at its target. The zeroed struct turns a failed call into
    // mode 0, which matches no expected value.
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

QString expectedFolder()
{
    return AppPaths::cacheDir() + QStringLiteral("/devices");
}

} // namespace

TEST(DeviceWorkFolder, is_made_private_under_the_cache_folder)
{
    const QString folder = DeviceWorkFolder::path();

    EXPECT_EQ(folder, expectedFolder());
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(DeviceWorkFolder, an_existing_open_folder_is_closed)
{
    // mkpath alone would leave the mode to the umask; the chmod fixes the start at 0777.
    QDir().mkpath(expectedFolder());
    ::chmod(QFile::encodeName(expectedFolder()).constData(), 0777);

    EXPECT_EQ(DeviceWorkFolder::path(), expectedFolder());
    EXPECT_EQ(modeOf(expectedFolder()), 0700u);
}

TEST(DeviceWorkFolder, a_link_in_its_place_is_never_used)
{
    QTemporaryDir elsewhere;
    QDir().mkpath(AppPaths::cacheDir());
    // A link can be made only while nothing has that name, so no devices folder may exist yet.
    ASSERT_TRUE(QFile::link(elsewhere.path(), expectedFolder()));

    EXPECT_TRUE(DeviceWorkFolder::path().isEmpty());
    EXPECT_TRUE(DeviceWorkFolder::newDeviceListFile().isEmpty());
    EXPECT_TRUE(DeviceWorkFolder::derivedDataFor(QStringLiteral("/p/App.xcodeproj")).isEmpty());
}

TEST(DeviceWorkFolder, gives_each_container_its_own_derived_data)
{
    // The file name is the same under /p and /q, so the whole path has to count.
    const QString first = DeviceWorkFolder::derivedDataFor(QStringLiteral("/p/App.xcworkspace"));
    const QString again = DeviceWorkFolder::derivedDataFor(QStringLiteral("/p/App.xcworkspace"));
    const QString other = DeviceWorkFolder::derivedDataFor(QStringLiteral("/q/App.xcworkspace"));

    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_TRUE(first.startsWith(expectedFolder() + QStringLiteral("/derived/")));
    EXPECT_NE(DeviceWorkFolder::newDeviceListFile(), DeviceWorkFolder::newDeviceListFile());
}
