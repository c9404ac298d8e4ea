/*
 * Wraps one web view, made on first use, and keeps the loading flag, history flags, address text
 * and block state in step with it. Loads make the view if needed and hand a URL or HTML to the
 * page, which puts navigations to decidePolicy(); that lets them run or records the block. The
 * page's load signals then refresh the toolbar state. A pending flag and a remembered URL together
 * tell the placeholder from an address the user went to.
 */
#include "render/WebViewController.h"

#include "config/BrowserGuardrails.h"
#include "core/AssignIfChanged.h"
#include "render/WebPage.h"
#include "render/WebSchemes.h"
#include "render/WebSnapshotter.h"
#include "theme/Palette.h"
#include "theme/ThemeStore.h"

#include <QFileInfo>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
bool isPlaceholderScheme(const QUrl &url)
{
    // setHtml shows a data URL; a page too large for one comes from the page scheme.
    return url.scheme() == u"data" || url.scheme() == QLatin1String(WebSchemes::Page);
}

// canonicalFilePath() resolves symlinks but is empty for a path that does not exist, so the plain
// path is the fallback. loadFile() passes both the file and its folder through here, so a symlink
// cannot make the two disagree.
QString resolvedPath(const QUrl &url)
{
    const QString path = url.toLocalFile();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}
} // namespace

WebViewController::WebViewController(BrowserGuardrails &guard, QObject *parent)
    : QObject(parent)
    , m_guard(guard)
    , m_requestTimer(new QTimer(this))
{
    m_requestTimer->setSingleShot(true);
    connect(m_requestTimer, &QTimer::timeout, this, [this] {
        if (m_isLoading && m_page)
            m_page->triggerAction(QWebEnginePage::Stop);
    });
}

WebViewController::~WebViewController()
{
    // The QPointer is null if a parent widget has already deleted the view, and deleting null does
    // nothing.
    delete m_webView.data(); // the view, wherever the preview placed it, goes with its owner
}

QWebEngineView *WebViewController::webView()
{
    // The load methods call makeView() directly, so a view first made by a load does not go
    // through the placeholder.
    if (makeView())
        loadPlaceholder(); // a view asked for before any load starts on the placeholder
    return m_webView;
}

WebPage *WebViewController::page()
{
    // Called for its side effect: a page first asked for here also starts on the placeholder.
    webView();
    return m_page;
}

void WebViewController::back()
{
    if (m_webView)
        m_webView->back();
}

void WebViewController::forward()
{
    if (m_webView)
        m_webView->forward();
}

void WebViewController::reload()
{
    if (m_webView)
        m_webView->reload();
}

// The first web view of a window starts the web engine: its processes and
// its share of the window's memory come with it.
bool WebViewController::makeView()
{
    // m_page marks the view as made and is not reset, so the view is built at most once.
    if (m_page)
        return false;
    m_webView = new QWebEngineView;
    m_page = new WebPage(m_webView);
    m_webView->setObjectName(QStringLiteral("previewWebView"));
    m_webView->setPage(m_page);
    // The host's background shows wherever the page paints nothing.
    m_page->setBackgroundColor(Qt::transparent);
    // A failed load leaves the page as it was: no error page of the engine's own.
    m_page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    m_page->setNavigationPolicy(
        [this](const QUrl &url, WebPage::NavigationType, bool isMainFrame) { return decidePolicy(url, isMainFrame); });
    connect(m_page, &QWebEnginePage::loadStarted, this, &WebViewController::navigationStarted);
    connect(m_page, &QWebEnginePage::loadFinished, this, &WebViewController::navigationEnded);
    // The first placeholder-scheme address after loadPlaceholder() is remembered as the
    // placeholder's own; showsPlaceholder() compares against it later.
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (m_placeholderPending && isPlaceholderScheme(url)) {
            m_placeholderURL = url;
            m_placeholderPending = false;
        }
        emit urlChanged();
    });
    return true;
}

void WebViewController::setUrlString(const QString &text)
{
    if (assignIfChanged(m_urlString, text))
        emit urlStringChanged();
}

void WebViewController::clearBlock()
{
    // The URL has no signal of its own, so it is dropped even when there is no reason to announce.
    m_blockedURL.reset();
    if (!m_blockedReason)
        return;
    m_blockedReason.reset();
    emit blockedReasonChanged();
}

std::optional<QUrl> WebViewController::addressFromTyped(const QString &text)
{
    QString address = text.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("https://"));
    // StrictMode rejects malformed text where the default mode would try to repair it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

void WebViewController::go()
{
    if (const auto url = addressFromTyped(m_urlString))
        loadRequest(*url);
}

void WebViewController::loadRequest(const QUrl &url)
{
    makeView();
    m_placeholderPending = false;
    m_page->load(url);
    // Starting a running timer restarts it, so a new request gets the full time. The limit is read
    // here, so a changed timeout applies from the next request.
    m_requestTimer->start(m_requestTimeoutMs);
}

void WebViewController::loadFile(const QUrl &fileURL, const QUrl &readAccessFolder)
{
    // The scripts go in before the load so that the page finds them when it asks.
    if (QFileInfo(fileURL.path()).suffix().toLower() == u"html")
        WebSnapshotter::installVendorScripts(readAccessFolder.toLocalFile());
    makeView();
    m_placeholderPending = false;
    m_page->setReadAccessFolder(resolvedPath(readAccessFolder));
    m_page->load(QUrl::fromLocalFile(resolvedPath(fileURL)));
}

void WebViewController::loadPlaceholder()
{
    makeView();
    // Set before the load, because the policy check and the URL change that follow both look at
    // it.
    m_placeholderPending = true;
    m_page->loadHtml(placeholderHTML());
}

void WebViewController::showPlaceholderIfBlank()
{
    // A view not made yet shows the placeholder of the theme then.
    if (m_page && !currentURL())
        loadPlaceholder();
}

void WebViewController::continueAnyway()
{
    if (!m_blockedURL)
        return;
    // Copied first, since clearBlock() empties m_blockedURL.
    const QUrl url = *m_blockedURL;
    clearBlock();
    // Must be set before the load starts, or decidePolicy() would block the same URL again.
    m_passOnce = url;
    loadRequest(url);
}

std::optional<QUrl> WebViewController::currentURL() const
{
    if (!m_page)
        return std::nullopt;
    const QUrl url = m_page->url();
    if (url.isEmpty() || showsPlaceholder())
        return std::nullopt;
    return url;
}

bool WebViewController::showsPlaceholder() const
{
    if (!m_page)
        return false;
    const QUrl url = m_page->url();
    // While the placeholder is on its way the page may still report the previous address; that one
    // does not count as the placeholder.
    if (m_placeholderPending)
        return url.isEmpty() || isPlaceholderScheme(url);
    return !m_placeholderURL.isEmpty() && url == m_placeholderURL;
}

// Returns true to let the navigation run. The one-time pass is looked at before the guard; a
// subframe with another URL leaves it unspent, while a main-frame navigation uses it up whether or
// not it matches.
bool WebViewController::decidePolicy(const QUrl &url, bool isMainFrame)
{
    if (url.isEmpty())
        return true;
    if (m_passOnce) {
        const bool passes = *m_passOnce == url;
        // Used by its own load, or that load was replaced by another: either way it is spent.
        if (passes || isMainFrame)
            m_passOnce.reset();
        if (passes)
            return true;
    }
    const auto reason = m_guard.check(url);
    if (!reason) {
        // A real main-frame navigation replaces a placeholder still on its way; a subframe does
        // not.
        if (isMainFrame && !isPlaceholderScheme(url))
            m_placeholderPending = false;
        return true;
    }
    // Compared before the reason is overwritten. A second block for the same reason updates the
    // URL without a signal.
    const bool changed = m_blockedReason != reason;
    m_blockedReason = reason;
    m_blockedURL = url;
    if (changed)
        emit blockedReasonChanged();
    return false;
}

void WebViewController::navigationStarted()
{
    setLoading(true);
}

void WebViewController::navigationEnded()
{
    m_requestTimer->stop();
    setLoading(false);
    syncNavigationState();
}

void WebViewController::syncNavigationState()
{
    const bool back = m_page->history()->canGoBack();
    const bool forward = m_page->history()->canGoForward();
    if (back != m_canGoBack) {
        m_canGoBack = back;
        emit canGoBackChanged();
    }
    if (forward != m_canGoForward) {
        m_canGoForward = forward;
        emit canGoForwardChanged();
    }
    // On the placeholder there is no current URL, so the text the user typed stays in the address
    // bar.
    if (const auto url = currentURL())
        setUrlString(url->toString());
}

void WebViewController::setLoading(bool loading)
{
    if (assignIfChanged(m_isLoading, loading))
        emit isLoadingChanged();
}

QString WebViewController::placeholderHTML()
{
    return placeholderHTML(storedAppTheme());
}

QString WebViewController::placeholderHTML(AppTheme theme)
{
    const Palette palette = Palette::forTheme(theme);
    const QString text = palette.isDark ? QStringLiteral("#9aa0a6") : QStringLiteral("#5f6368");
    return QStringList{
        QStringLiteral("<html><head><meta name='viewport' content='width=device-width,initial-scale=1'>"),
        QStringLiteral("<style>body{background:") + palette.background + QStringLiteral(";color:") + text
            + QStringLiteral(";"),
        QStringLiteral("font-family:-apple-system;"),
        QStringLiteral("display:flex;height:100vh;align-items:center;justify-content:center;"),
        QStringLiteral("margin:0;text-align:center;padding:20px}</style></head>"),
        QStringLiteral("<body><div>No HTML file selected.<br><br>"),
        QStringLiteral("Generate one with the agent, then pick it above — or type any URL in the"),
        QStringLiteral("address bar to browse the web.</div></body></html>"),
    }
        .join(QLatin1Char('\n'));
}
