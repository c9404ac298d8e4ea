#pragma once

#include "render/WebMessageBridge.h"

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class FolderAccessGuard;
class QWebChannel;

// The one web layer under every web view of the app:
// - script message handlers: pages post to
//   `window.webkit.messageHandlers.<name>.postMessage(body)`, delivered over
//   a web channel to the handler added for that name;
// - links of the command scheme are never navigation: they are cancelled and
//   handed to the command-link handler, if any;
// - URL schemes Chromium does not know are refused;
// - file requests stay inside the page's read-access folder (none by default);
// - pages over 2 MB, which setHtml refuses, are served by the page scheme;
// - an optional navigation policy sees every other navigation, frames and
//   redirects included, and may cancel it.
class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    // setHtml sends the page as a percent-encoded data URL, which Chromium
    // drops past 2 MiB: markup grows by half, other scripts threefold.
    static constexpr qsizetype MaxDataUrlBytes = 2 * 1024 * 1024;
    // Whether loadHtml hands `html` to setHtml rather than the page scheme.
    static bool fitsInline(const QString &html);

    explicit WebPage(QObject *parent = nullptr);
    ~WebPage() override;

    // Add handlers before the page loads: the page learns the names when its
    // document is created.
    void addMessageHandler(const QString &name, WebMessageBridge::Handler handler);
    void setCommandLinkHandler(std::function<void(const QUrl &)> handler);
    // Asked before each navigation of the page or one of its frames; false cancels it.
    using NavigationPolicy = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;
    void setNavigationPolicy(NavigationPolicy policy);
    void setReadAccessFolder(const QString &folder);
    // Adds a script run in the main frame before the page's own scripts.
    void addDocumentStartScript(const QString &name, const QString &source);

    // Loads a complete page from text, without a base URL.
    void loadHtml(const QString &html);
    // Whether the last loadHtml went through the page scheme (tests).
    bool servedByScheme() const { return m_publishedUrl.isValid(); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    // Pages' console output is theirs; the snapshotter collects what it needs in the page.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override { }

private:
    void installMessageShim();
    void releasePublishedPage();
    void runMissedStartScripts(bool loaded);

    WebMessageBridge *m_bridge;
    QWebChannel *m_channel;
    FolderAccessGuard *m_guard;
    std::function<void(const QUrl &)> m_commandLinkHandler;
    NavigationPolicy m_navigationPolicy;
    QUrl m_publishedUrl;
};
