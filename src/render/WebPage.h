#pragma once

#include "render/WebMessageBridge.h"

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class PageRequestGuard;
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
//   redirects included, and may cancel it;
// - what the page shows decides what else it may do (see Content).
class WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    enum class Content {
        // The app's own pages and this session's results: scripts, remote
        // loads and navigation as the page asks.
        live,
        // A document opened from a file: the app's scripts run, remote
        // content waits for allowRemoteContent(), a clicked web or mail link
        // opens in the desktop's browser and the page stays where it is.
        document,
        // A page restored from a saved file: no script, nothing remote, no
        // navigation away from it.
        inert,
    };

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
    // Before the page loads.
    void setContent(Content content);
    Content content() const { return m_content; }
    // A document's remote content loads from its next load on; never for an inert page.
    void allowRemoteContent();
    bool remoteContentAllowed() const;
    // How many remote requests were refused since the page was made.
    int blockedRemoteRequests() const;
    // Adds a script run in the main frame before the page's own scripts.
    void addDocumentStartScript(const QString &name, const QString &source);

    // Loads a complete page from text, without a base URL.
    void loadHtml(const QString &html);
    // Whether the last loadHtml went through the page scheme (tests).
    bool servedByScheme() const { return m_publishedUrl.isValid(); }

signals:
    // A remote request was refused because remote content is not allowed.
    void remoteContentBlocked();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    // Pages' console output is theirs; the snapshotter collects what it needs in the page.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override { }

private:
    void installMessageShim();
    void releasePublishedPage();
    void runMissedStartScripts(bool loaded);
    // A navigation a document or inert page takes: its own load; a click on
    // a web or mail link is handed to the desktop.
    bool acceptForStaticContent(const QUrl &url, NavigationType type, bool isMainFrame);

    WebMessageBridge *m_bridge;
    QWebChannel *m_channel;
    PageRequestGuard *m_guard;
    Content m_content = Content::live;
    std::function<void(const QUrl &)> m_commandLinkHandler;
    NavigationPolicy m_navigationPolicy;
    QUrl m_publishedUrl;
};
