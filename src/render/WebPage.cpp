#include "render/WebPage.h"

#include "render/UserGesture.h"
#include <QWebEngineView>

#include "core/AppLog.h"
#include "render/PageRequestGuard.h"
#include "render/PageSchemeHandler.h"
#include "render/VantleLink.h"
#include "render/WebEngineStart.h"
#include "render/WebSchemes.h"
#include "theme/Theme.h"

#include <QDesktopServices>
#include <QFile>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {
QString resolvedFamily(AppFont font)
{
    static const QString mono = QFontInfo(appFont(AppFont::systemMono, 12)).family();
    static const QString sans = QFontInfo(appFont(AppFont::systemSans, 12)).family();
    return font == AppFont::systemSans ? sans : mono;
}

constexpr auto ShimScriptName = "vantle-message-handlers";
constexpr auto MarkerScriptName = "vantle-start-scripts-ran";
constexpr auto BridgeObjectName = "vantleBridge";

// Qt WebEngine carries the channel's page half as a resource of its own.
QString webChannelSource()
{
    static const QString source = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!file.open(QIODevice::ReadOnly)) {
            appLog(QStringLiteral("🔴 WebPage: qwebchannel.js missing; pages cannot post messages"));
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

// Defines the handlers at once, so that pages testing for them find them,
// and queues posts until the channel is up.
QString shimSource(const QStringList &names)
{
    const QString list
        = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    return webChannelSource()
           + QStringLiteral(R"JS(
;(function () {
  var names = %1, queue = [], bridge = null;
  function send(name, body) { if (bridge) bridge.post(name, body); else queue.push([name, body]); }
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = window.webkit.messageHandlers || {};
  names.forEach(function (name) {
    window.webkit.messageHandlers[name] = { postMessage: function (body) { send(name, body === undefined ? null : body); } };
  });
  // The transport can arrive seconds late on a busy machine: keep looking,
  // less often as time goes on, for a minute before the posts are given up.
  var started = Date.now();
  function connect(delay) {
    if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') {
      if (Date.now() - started < 60000) setTimeout(function () { connect(Math.min(delay * 2, 200)); }, delay);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.%2;
      queue.splice(0).forEach(function (m) { bridge.post(m[0], m[1]); });
    });
  }
  connect(10);
})();
)JS")
                 .arg(list, QLatin1String(BridgeObjectName));
}
} // namespace

namespace {
// The engine starts with the first page: what it needs is made before the page is.
QObject *afterEngineStart(QObject *parent)
{
    WebEngineStart::ensureStarted();
    return parent;
}
} // namespace

WebPage::WebPage(QObject *parent)
    : QWebEnginePage(afterEngineStart(parent))
    , m_bridge(new WebMessageBridge(this))
    , m_channel(new QWebChannel(this))
    , m_guard(new PageRequestGuard(this))
{
    PageSchemeHandler::of(profile()); // the schemes' handler exists before any load
    UserGesture::watch();
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // The pages' generic "monospace" and "sans-serif" are the faces the widgets use,
    // not whatever fontconfig calls by those names.
    settings()->setFontFamily(QWebEngineSettings::FixedFont, resolvedFamily(AppFont::systemMono));
    settings()->setFontFamily(QWebEngineSettings::SansSerifFont, resolvedFamily(AppFont::systemSans));
    setUrlRequestInterceptor(m_guard);
    connect(m_guard, &PageRequestGuard::remoteRequestBlocked, this, &WebPage::remoteContentBlocked);
    m_channel->registerObject(QString::fromLatin1(BridgeObjectName), m_bridge);
    setWebChannel(m_channel);
    // First of the start scripts: its mark tells whether they ran at all.
    addDocumentStartScript(QString::fromLatin1(MarkerScriptName),
                           QStringLiteral("window.__vantleStartScripts = true;"));
    connect(this, &QWebEnginePage::loadFinished, this, &WebPage::runMissedStartScripts);
}

WebPage::~WebPage()
{
    releasePublishedPage();
}

void WebPage::addMessageHandler(const QString &name, WebMessageBridge::Handler handler)
{
    m_bridge->addHandler(name, std::move(handler));
    installMessageShim();
}

void WebPage::setCommandLinkHandler(std::function<void(const QUrl &)> handler)
{
    m_commandLinkHandler = std::move(handler);
}

void WebPage::setNavigationPolicy(NavigationPolicy policy)
{
    m_navigationPolicy = std::move(policy);
}

void WebPage::setReadAccessFolder(const QString &folder)
{
    m_guard->folder().setFolder(folder);
}

void WebPage::setContent(Content content)
{
    m_content = content;
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, content != Content::inert);
    m_guard->setRemoteAllowed(content == Content::live);
}

void WebPage::allowRemoteContent()
{
    if (m_content == Content::document)
        m_guard->setRemoteAllowed(true);
}

bool WebPage::remoteContentAllowed() const
{
    return m_guard->remoteAllowed();
}

int WebPage::blockedRemoteRequests() const
{
    return m_guard->blockedRemoteRequests();
}

void WebPage::addDocumentStartScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
}

// On a busy machine Chromium can create a document before the page's
// scripts have reached its renderer, and then runs none of them: the page
// would post its messages into nothing. Run them once it has loaded.
void WebPage::runMissedStartScripts(bool loaded)
{
    // An inert page runs no script in its world, the app's included.
    if (!loaded || m_content == Content::inert)
        return;
    QPointer<WebPage> self(this);
    runJavaScript(QStringLiteral("window.__vantleStartScripts === true"), [self](const QVariant &ran) {
        if (!self || ran.toBool())
            return;
        appLog(QStringLiteral("🟡 WebPage: the page's start scripts were missed; running them after load"));
        // One evaluation, checked again inside, so that they never run twice.
        QString all = QStringLiteral("if (window.__vantleStartScripts !== true) {\n");
        for (const QWebEngineScript &script : self->scripts().toList())
            all += QStringLiteral("(function () {\n") + script.sourceCode() + QStringLiteral("\n})();\n");
        self->runJavaScript(all + QStringLiteral("}"));
    });
}

void WebPage::installMessageShim()
{
    for (const QWebEngineScript &old : scripts().find(QString::fromLatin1(ShimScriptName)))
        scripts().remove(old);
    addDocumentStartScript(QString::fromLatin1(ShimScriptName), shimSource(m_bridge->handlerNames()));
}

void WebPage::loadHtml(const QString &html)
{
    releasePublishedPage();
    if (fitsInline(html)) {
        setHtml(html);
        return;
    }
    m_publishedUrl = PageSchemeHandler::of(profile()).publish(html);
    load(m_publishedUrl);
}

bool WebPage::fitsInline(const QString &html)
{
    // Room for "data:text/html;charset=UTF-8," in front of the page.
    constexpr qsizetype Limit = MaxDataUrlBytes - 64;
    // A UTF-16 unit is at most 3 UTF-8 bytes, each at most 3 encoded ones.
    if (html.size() * 9 < Limit)
        return true;
    return html.toUtf8().toPercentEncoding().size() < Limit;
}

void WebPage::releasePublishedPage()
{
    if (m_publishedUrl.isValid())
        PageSchemeHandler::of(profile()).release(m_publishedUrl);
    m_publishedUrl = QUrl();
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (VantleLink::isCommandLink(url)) {
        // Only a link the user clicked in the page itself acts: a refresh, a
        // redirect, a frame or a script of the page (also one loaded from a
        // saved conversation) cannot start a command.
        const bool clicked = type == NavigationTypeLinkClicked && isMainFrame
                             && UserGesture::recentlyIn(QWebEngineView::forPage(this));
        if (clicked && m_commandLinkHandler)
            m_commandLinkHandler(url);
        else if (!clicked)
            appLog(QStringLiteral("🚫 WebPage: a command link the user did not click was refused"));
        return false;
    }
    if (m_content != Content::live && !acceptForStaticContent(url, type, isMainFrame))
        return false;
    if (m_navigationPolicy && !m_navigationPolicy(url, type, isMainFrame))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

bool WebPage::acceptForStaticContent(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const QString scheme = url.scheme().toLower();
    // What loadHtml itself loads: the page from text or from the page scheme.
    const bool ownLoad = type != NavigationTypeLinkClicked
                         && (scheme == u"about"
                             || (isMainFrame && (scheme == u"data" || scheme == QLatin1String(WebSchemes::Page))));
    if (ownLoad)
        return true;
    const bool clicked = type == NavigationTypeLinkClicked && isMainFrame
                         && UserGesture::recentlyIn(QWebEngineView::forPage(this));
    const bool desktopLink = scheme == u"http" || scheme == u"https" || scheme == u"mailto";
    if (m_content == Content::document && clicked && desktopLink) {
        // Opened later: the desktop may take a while, and the decision is due now.
        QMetaObject::invokeMethod(
            this, [url] { QDesktopServices::openUrl(url); }, Qt::QueuedConnection);
    } else {
        appLog(QStringLiteral("🚫 WebPage: navigation away from a document or restored page was refused"));
    }
    return false;
}
