/*
 * Checks each file request of a page against one folder and blocks those outside it. setFolder()
 * and allows() both pass their paths through resolvedPath(), so links and ".." are worked out
 * before the two are compared.
 */
#include "render/FolderAccessGuard.h"

#include "core/AppLog.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The real path where it exists, else the lexically cleaned absolute path.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A missing file: resolve the nearest existing parent, keep the rest.
    QString cleaned = QDir::cleanPath(info.absoluteFilePath());
    QString tail;
    QFileInfo parent(cleaned);
    // With /a existing and /a/b/c.txt missing, the tail grows from "/c.txt" to "/b/c.txt" and is
    // then appended to the real path of /a.
    while (!parent.exists() && parent.filePath() != QLatin1String("/")) {
        tail = u'/' + parent.fileName() + tail;
        parent = QFileInfo(parent.path());
    }
    const QString base = parent.canonicalFilePath();
    return QDir::cleanPath((base.isEmpty() ? parent.filePath() : base) + tail);
}
} // namespace

FolderAccessGuard::FolderAccessGuard(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void FolderAccessGuard::setFolder(const QString &folder)
{
    m_folder = folder.isEmpty() ? QString() : resolvedPath(folder);
}

bool FolderAccessGuard::allows(const QString &path) const
{
    if (m_folder.isEmpty())
        return false;
    const QString resolved = resolvedPath(path);
    // The added slash keeps /a/project from matching /a/pro. The root needs its own test, because
    // "/" plus a slash gives "//", which no cleaned path below it starts with.
    return resolved == m_folder || resolved.startsWith(m_folder + u'/') || m_folder == QLatin1String("/");
}

void FolderAccessGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    // Requests of other schemes pass through untouched.
    if (!url.isLocalFile() && url.scheme() != QLatin1String("file"))
        return;
    if (!allows(url.toLocalFile())) {
        appLog(QStringLiteral("🚫 WebPage: blocked file outside the page's folder: ") + url.fileName());
        info.block(true);
    }
}
