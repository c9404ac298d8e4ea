#pragma once

#include "config/BrowserBlockReason.h"
#include "theme/AppTheme.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class BrowserGuardrails;
class QTimer;
class QWebEngineView;
class WebPage;

// The one web view of the preview browser and the navigation state its
// toolbar shows. Every navigation of the view, frames and redirects
// included, is first put to the browser guard; a blocked one is cancelled
// and its reason and URL kept for the blocked page until Continue Anyway or
// Go Back clears them. The view is owned here; the preview only shows it.
// The view, and with it the web engine and its processes, is made when it is
// first asked for (webView(), page() or a load): a window that never shows
// the preview never starts the engine for it.
class WebViewController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString urlString READ urlString WRITE setUrlString NOTIFY urlStringChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY canGoForwardChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    // Every navigation is checked against `guard`, which outlives the controller.
    explicit WebViewController(BrowserGuardrails &guard, QObject *parent = nullptr);
    ~WebViewController() override;

    // Both make the view and its page on the first call.
    QWebEngineView *webView();
    WebPage *page();
    // Whether the view has been made.
    bool hasView() const { return m_page != nullptr; }
    // The view's history and reload; nothing before the view is made.
    void back();
    void forward();
    void reload();

    QString urlString() const { return m_urlString; }
    void setUrlString(const QString &text);
    bool canGoBack() const { return m_canGoBack; }
    bool canGoForward() const { return m_canGoForward; }
    bool isLoading() const { return m_isLoading; }
    std::optional<BrowserBlockReason> blockedReason() const { return m_blockedReason; }
    std::optional<QUrl> blockedURL() const { return m_blockedURL; }
    // Go Back of the blocked page: forgets the block (the preview then goes back).
    void clearBlock();

    // Loads the address typed in urlString; "https://" goes in front of text
    // without "://". Empty or unparsable text does nothing.
    void go();
    // Loads a web address.
    void loadRequest(const QUrl &url);
    // A request still loading after this long is stopped, as a network
    // request would time out.
    static constexpr int RequestTimeoutMs = 60'000;
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }
    // Loads a local file that may read everything under `readAccessFolder`;
    // an ".html" file gets the vendor scripts in that folder's `vendor`.
    void loadFile(const QUrl &fileURL, const QUrl &readAccessFolder);
    // The placeholder page, whatever is shown.
    void loadPlaceholder();
    void showPlaceholderIfBlank();
    // Lets the blocked URL through for the one load this starts; the guard
    // judges it again on every later navigation.
    void continueAnyway();

    // The web view's address, none while it shows nothing or the placeholder
    // (whose data address is no place the user went to).
    std::optional<QUrl> currentURL() const;
    bool showsPlaceholder() const;

    static QString placeholderHTML();
    static QString placeholderHTML(AppTheme theme);
    // The typed text as the address go() loads; none when it loads nothing.
    static std::optional<QUrl> addressFromTyped(const QString &text);

signals:
    void urlStringChanged();
    void canGoBackChanged();
    void canGoForwardChanged();
    void isLoadingChanged();
    void blockedReasonChanged();
    // The page's address changed.
    void urlChanged();

private:
    // Makes the view and its page unless they exist; true when it made them.
    bool makeView();
    bool decidePolicy(const QUrl &url, bool isMainFrame);
    void navigationStarted();
    void navigationEnded();
    void syncNavigationState();
    void setLoading(bool loading);

    BrowserGuardrails &m_guard;
    QPointer<QWebEngineView> m_webView;
    WebPage *m_page = nullptr;
    QString m_urlString;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    bool m_isLoading = false;
    std::optional<BrowserBlockReason> m_blockedReason;
    std::optional<QUrl> m_blockedURL;
    // The one URL Continue Anyway lets past the guard, until its load asks.
    std::optional<QUrl> m_passOnce;
    bool m_placeholderPending = false;
    int m_requestTimeoutMs = RequestTimeoutMs;
    QTimer *m_requestTimer = nullptr;
    QUrl m_placeholderURL;
};
