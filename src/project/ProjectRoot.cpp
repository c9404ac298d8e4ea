/*
 * Keeps one optional root behind a mutex and hands out copies. While it is unset, a read fills it
 * with the default folder; assign replaces it and the reset empties it again.
 */
#include "project/ProjectRoot.h"

#include "project/ProjectStore.h"

#include <QDir>

#include <optional>

namespace {

std::optional<QUrl> &rootValue()
{
    static std::optional<QUrl> value;
    return value;
}

} // namespace

QMutex &projectRootLock()
{
    static QMutex lock;
    return lock;
}

QUrl currentProjectRoot()
{
    {
        QMutexLocker locker(&projectRootLock());
        if (rootValue())
            return *rootValue();
    }
    // Worked out outside the lock: it reads the defaults and creates a folder.
    const QUrl fallback = ProjectStore::defaultProjectFolder();
    QMutexLocker locker(&projectRootLock());
    // Another thread may have set the root while the fallback was worked out; its value wins over
    // this one.
    if (!rootValue())
        rootValue() = fallback;
    return *rootValue();
}

QString currentProjectRootPath()
{
    return QDir::cleanPath(currentProjectRoot().toLocalFile());
}

void ProjectRoot::assign(const QUrl &root)
{
    QMutexLocker locker(&projectRootLock());
    rootValue() = root;
}

void resetProjectRootForTesting()
{
    QMutexLocker locker(&projectRootLock());
    rootValue().reset();
}
