/*
 * Turns the user's choice of folder into the process-wide root and reports it to the screens.
 * Opening, closing, restoring and scope changes all end in setCurrentRoot, which writes the shared
 * root first and then emits the signals for what changed. Access to a bookmarked folder is held
 * through m_scopedPath, so a switch releases the old folder before it takes a new one. The
 * bookmark lives in the scoped defaults, the dismissed safety notice in the defaults passed to the
 * constructor.
 */
#include "project/ProjectStore.h"

#include "config/AccountScope.h"
#include "core/AssignIfChanged.h"
#include "platform/AppPaths.h"
#include "platform/FolderBookmark.h"
#include "platform/UserDefaults.h"
#include "project/ProjectRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

// Makes spellings of one folder comparable: "/a/./b/" and "/a/b" both give "/a/b". Symbolic links
// are not resolved.
QString standardizedPath(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

QUrl folderUrl(const QString &path)
{
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

} // namespace

QUrl ProjectStore::defaultProjectFolder()
{
    const QString path = accountScopeDirectory() + QLatin1Char('/') + QString::fromLatin1(DefaultFolderName);
    QDir().mkpath(path);
    return folderUrl(path);
}

ProjectStore::ProjectStore(AccountScope &scope, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_url(currentProjectRoot())
    , m_safetyWarningDismissed(defaults.value(QString::fromLatin1(SafetyDismissedKey), false).toBool())
{
    connect(&scope, &AccountScope::accountScopeChanged, this, [this] {
        // Reloaded on a later turn of the main loop, after the scope change has settled.
        QMetaObject::invokeMethod(
            this,
            [guard = QPointer(this)] {
                if (guard)
                    guard->reloadForScope();
            },
            Qt::QueuedConnection);
    });
}

QString ProjectStore::path() const
{
    return standardizedPath(m_url);
}

// The value is stored on each call, but the signal goes out only when it differs from the cached
// one.
void ProjectStore::setSafetyWarningDismissed(bool dismissed)
{
    m_defaults.setValue(QString::fromLatin1(SafetyDismissedKey), dismissed);
    if (assignIfChanged(m_safetyWarningDismissed, dismissed))
        emit safetyWarningDismissedChanged();
}

void ProjectStore::setBookmarkBroken(bool broken)
{
    if (assignIfChanged(m_bookmarkBroken, broken))
        emit bookmarkBrokenChanged();
}

QString ProjectStore::locationLabel() const
{
    if (!m_isExternal)
        return QString::fromUtf8(InternalLocationLabel);
    return QFileInfo(path()).fileName();
}

QString ProjectStore::locationDetail() const
{
    const QString documents = AppPaths::documentsDir();
    const QString folder = path();
    // An empty documents path must be ruled out first, as every string starts with the empty
    // string.
    if (!documents.isEmpty() && folder.startsWith(documents))
        return QString::fromUtf8(InsideAppDetail);
    const QString parent = QFileInfo(folder).path();
    static const QString cloudMarker = QStringLiteral("com~apple~CloudDocs");
    static const QString providerMarker = QStringLiteral("File Provider Storage");
    // Cuts the parent after the marker: a parent ending in "/Mobile
    // Documents/com~apple~CloudDocs/Work" gives "iCloud Drive/Work", and one ending at the marker
    // itself gives just "iCloud Drive".
    if (parent.contains(QStringLiteral("/Mobile Documents/") + cloudMarker))
        return QStringLiteral("iCloud Drive") + parent.mid(parent.lastIndexOf(cloudMarker) + cloudMarker.size());
    if (parent.contains(QLatin1Char('/') + providerMarker))
        return QStringLiteral("On My iPhone") + parent.mid(parent.lastIndexOf(providerMarker) + providerMarker.size());
    return parent;
}

// Ends the access that restore or openFolder started. Clearing the path makes a second call do
// nothing, so each successful start is matched by at most one stop.
void ProjectStore::releaseAccess()
{
    if (m_scopedPath.isEmpty())
        return;
    FolderBookmark::stopAccess(m_scopedPath);
    m_scopedPath.clear();
}

void ProjectStore::restore()
{
    const QVariant stored = scopedDefaults().value(QString::fromLatin1(kBookmark));
    if (!stored.isValid())
        return;
    const auto resolved = FolderBookmark::resolve(stored.toByteArray());
    // Access starts before the root is written, so whoever reacts to the new root finds the folder
    // already opened.
    if (resolved && FolderBookmark::startAccess(*resolved)) {
        setBookmarkBroken(false);
        m_scopedPath = *resolved;
        setCurrentRoot(folderUrl(*resolved), true);
        return;
    }
    // The stored bookmark stays: only closing the project forgets it.
    setBookmarkBroken(true);
    setCurrentRoot(defaultProjectFolder(), false);
}

void ProjectStore::reloadForScope()
{
    releaseAccess();
    // restore() leaves the root alone when no bookmark is stored, which would keep the previous
    // account's folder here; that case goes on to the default folder below.
    if (scopedDefaults().contains(QString::fromLatin1(kBookmark))) {
        restore();
        return;
    }
    setBookmarkBroken(false);
    setCurrentRoot(defaultProjectFolder(), false);
}

void ProjectStore::openFolder(const QUrl &url)
{
    releaseAccess();
    setBookmarkBroken(false);
    const QString picked = standardizedPath(url);
    const auto bookmark = FolderBookmark::create(picked);
    const auto resolved = bookmark ? FolderBookmark::resolve(*bookmark) : std::nullopt;
    // Access is started on the path the bookmark resolves to, not on the picked one. On failure
    // m_scopedPath stays empty, so a later release has nothing to stop.
    if (!resolved || !FolderBookmark::startAccess(*resolved)) {
        // Opened for this run, but not remembered: the next launch restores the earlier bookmark.
        setCurrentRoot(folderUrl(picked), true);
        return;
    }
    m_scopedPath = *resolved;
    scopedDefaults().setValue(QString::fromLatin1(kBookmark), *bookmark);
    setCurrentRoot(folderUrl(*resolved), true);
}

void ProjectStore::closeProject()
{
    releaseAccess();
    setBookmarkBroken(false);
    scopedDefaults().remove(QString::fromLatin1(kBookmark));
    setCurrentRoot(defaultProjectFolder(), false);
}

void ProjectStore::setCurrentRoot(const QUrl &url, bool isExternal)
{
    // Compared before m_url is overwritten. Going from "/a/b" to "/a/b/" does not count as a
    // project change, yet the URLs differ, so urlChanged is still emitted below.
    const bool changed = standardizedPath(m_url) != standardizedPath(url);
    // Written before any signal, so a receiver that reads currentProjectRoot() gets the new root.
    // The lock is already released when the signals run.
    ProjectRoot::assign(url);
    if (changed)
        emit m_root.vantleProjectChanged(url);
    if (m_url != url) {
        m_url = url;
        emit urlChanged();
    }
    if (m_isExternal != isExternal) {
        m_isExternal = isExternal;
        emit isExternalChanged();
    }
}
