#pragma once

#include "render/FolderAccessGuard.h"

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

// Everything a page asks to load passes here: file requests keep to the
// page's folder, and unless remote content is allowed, nothing leaves the
// machine (images, style sheets, fonts, frames, sockets). Each request
// refused for being remote is counted and announced, so that a view can
// offer to load them.
class PageRequestGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit PageRequestGuard(QObject *parent = nullptr);

    FolderAccessGuard &folder() { return m_folder; }

    void setRemoteAllowed(bool allowed) { m_remoteAllowed = allowed; }
    bool remoteAllowed() const { return m_remoteAllowed; }
    int blockedRemoteRequests() const { return m_blockedRemote; }

    // Whether a URL is served from this machine: files, inline data, the
    // app's own schemes. Everything else counts as remote.
    static bool isLocal(const QUrl &url);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

signals:
    void remoteRequestBlocked(const QUrl &url);

private:
    FolderAccessGuard m_folder;
    bool m_remoteAllowed = true;
    int m_blockedRemote = 0;
};
