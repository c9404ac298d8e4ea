#pragma once

#include "project/ProjectRoot.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class AccountScope;
class UserDefaults;

// The current project folder: the one object screens bind to, made by the
// composition root. It keeps the user's choice per account (a folder bookmark
// in the scoped suite), follows account-scope changes, and is the only writer
// of the process-wide root (project/ProjectRoot.h), which its announcer
// announces. Used on the main thread only.
class ProjectStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(bool isExternal READ isExternal NOTIFY isExternalChanged)
    Q_PROPERTY(bool bookmarkBroken READ bookmarkBroken NOTIFY bookmarkBrokenChanged)
    Q_PROPERTY(bool safetyWarningDismissed READ safetyWarningDismissed WRITE setSafetyWarningDismissed NOTIFY
                   safetyWarningDismissedChanged)
    Q_PROPERTY(QString locationLabel READ locationLabel NOTIFY urlChanged)
    Q_PROPERTY(QString locationDetail READ locationDetail NOTIFY urlChanged)

public:
    static constexpr auto kBookmark = "project.bookmark";
    static constexpr auto SafetyDismissedKey = "project.safetyDismissed";
    static constexpr auto DefaultFolderName = "project";
    static constexpr auto InternalLocationLabel = "Internal · VantleAgent";
    static constexpr auto InsideAppDetail = "⚠︎ Inside the app — erased if VantleAgent is deleted";

    // Starts on the current root: it neither reads the bookmark nor checks
    // its folder, restore() does. `defaults` are the standard defaults, which
    // keep the safety notice's dismissal.
    ProjectStore(AccountScope &scope, UserDefaults &defaults, QObject *parent = nullptr);

    // The first load: the scope's bookmarked folder becomes the root, or the
    // internal default with the broken flag when it cannot be reopened.
    // Without a bookmark the root stays as it is.
    void restore();

    // Announces every change of the root this store writes.
    ProjectRoot &root() { return m_root; }

    // <account scope folder>/project, created when missing (a failure is ignored).
    static QUrl defaultProjectFolder();

    QUrl url() const { return m_url; }
    // The folder as a local path without a trailing slash.
    QString path() const;
    bool isExternal() const { return m_isExternal; }
    bool bookmarkBroken() const { return m_bookmarkBroken; }
    bool safetyWarningDismissed() const { return m_safetyWarningDismissed; }
    void setSafetyWarningDismissed(bool dismissed);
    QString locationLabel() const;
    QString locationDetail() const;

    // Makes a folder the user picked the current project. A folder that cannot
    // be bookmarked is still opened, only not remembered.
    void openFolder(const QUrl &url);
    // Back to the internal default folder; forgets the stored bookmark.
    void closeProject();
    // The only writer of the process-wide root; emits vantleProjectChanged when
    // the folder's standardized path changed.
    void setCurrentRoot(const QUrl &url, bool isExternal);

signals:
    void urlChanged();
    void isExternalChanged();
    void bookmarkBrokenChanged();
    void safetyWarningDismissedChanged();

private:
    void reloadForScope();
    void releaseAccess();
    void setBookmarkBroken(bool broken);

    UserDefaults &m_defaults;
    ProjectRoot m_root;
    QUrl m_url;
    bool m_isExternal = false;
    bool m_bookmarkBroken = false;
    bool m_safetyWarningDismissed = false;
    // The folder whose access is held; empty when none is.
    QString m_scopedPath;
};
