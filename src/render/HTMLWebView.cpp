#include "render/HTMLWebView.h"

#include "core/LaterPass.h"
#include "render/VantleLink.h"
#include "render/WebController.h"
#include "render/WebPage.h"
#include "theme/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QDateTime>
#include <QJsonValue>
#include <QPointer>
#include <QTimer>
#include <QWebEngineScript>
#include <QWheelEvent>

HTMLWebView::HTMLWebView(const QString &html, LaterPass &later, WebController *controller, Handlers handlers,
                         QWidget *parent, WebPage::Content content)
    : QWebEngineView(parent)
    , m_html(html)
    , m_handlers(std::move(handlers))
    , m_page(new WebPage(this))
    , m_loadedThemeKey(appearanceKey())
{
    m_page->setContent(content);
    m_page->addMessageHandler(QStringLiteral("resize"), [this](const QJsonValue &body) {
        if (body.isDouble())
            reportHeight(body.toDouble());
    });
    m_page->setCommandLinkHandler([this](const QUrl &url) { routeCommandLink(url); });
    m_page->setBackgroundColor(Qt::transparent);
    // Thin, quiet scroll bars, shown only when a clamped card scrolls its page.
    m_page->addDocumentStartScript(
        QStringLiteral("vantle-card-scrollbars"),
        QStringLiteral("document.addEventListener('DOMContentLoaded', function () {"
                       " var s = document.createElement('style');"
                       " s.textContent = '::-webkit-scrollbar{width:6px;height:6px;background:transparent}'"
                       " + '::-webkit-scrollbar-thumb{background:rgba(128,128,128,.45);border-radius:3px}';"
                       " document.head.appendChild(s); });"));
    setPage(m_page);
    connect(m_page, &QWebEnginePage::loadFinished, this, &HTMLWebView::measureAfterLoad);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &HTMLWebView::recoverFromEndedRenderer);
    // Starting a page is the costliest part of a new card: it waits for a
    // turn of its own, unless a change of theme has loaded it by then.
    later.add(this, [this] {
        if (m_loadCount == 0)
            loadThemedPage();
    });
    if (controller)
        controller->setWebView(this);
}

QString HTMLWebView::themedHTML(const QString &page, const QString &themeCSSBlock)
{
    const QString style = QStringLiteral("<style>") + themeCSSBlock + QStringLiteral("</style>");
    const qsizetype head = page.indexOf(QLatin1String("</head>"));
    if (head < 0)
        return style + page;
    QString result = page;
    result.insert(head, style);
    return result;
}

QString HTMLWebView::themedHTML(const QString &page)
{
    return themedHTML(page, themeCSSRootBlock());
}

void HTMLWebView::applyThemeKey(const QString &themeKey)
{
    if (themeKey == m_loadedThemeKey)
        return;
    m_loadedThemeKey = themeKey;
    loadThemedPage();
}

void HTMLWebView::loadThemedPage()
{
    ++m_loadCount;
    if (m_givenUp) {
        m_page->loadHtml(themedHTML(notDrawnPage()));
        return;
    }
    m_page->loadHtml(themedHTML(m_html));
}

QString HTMLWebView::notDrawnPage()
{
    return QStringLiteral("<!doctype html><html><head><meta charset='utf-8'></head><body>"
                          "<p style='color:var(--dim);font:var(--fs) var(--mono)'>")
           + QString::fromUtf8(NotDrawnText) + QStringLiteral("</p></body></html>");
}

// A page whose renderer keeps ending (the page itself may end it) is loaded
// again a few times with growing pauses, then replaced by a line saying so:
// reloading at once and for ever held the window's thread.
void HTMLWebView::recoverFromEndedRenderer()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_lastRendererEnd.isValid() && m_lastRendererEnd.secsTo(now) > RendererCalmSeconds)
        m_rendererEnds = 0;
    m_lastRendererEnd = now;
    ++m_rendererEnds;
    if (m_rendererEnds > MaxRendererRestarts)
        m_givenUp = true;
    const int pause = m_givenUp ? 0 : FirstRestartPauseMs << (m_rendererEnds - 1);
    QTimer::singleShot(pause, this, [this] { loadThemedPage(); });
}

void HTMLWebView::routeCommandLink(const QUrl &url)
{
    const auto link = VantleLink::parse(url);
    if (!link)
        return;
    std::function<void(const QString &)> handler;
    switch (link->kind) {
    case VantleLink::Kind::help:
        handler = m_handlers.onCommand;
        break;
    case VantleLink::Kind::act:
        handler = m_handlers.onAction;
        break;
    case VantleLink::Kind::fill:
        handler = m_handlers.onFill;
        break;
    }
    if (!handler)
        return;
    // After the navigation decision has returned.
    QTimer::singleShot(0, this, [handler, argument = link->argument] { handler(argument); });
}

void HTMLWebView::reportHeight(double height)
{
    if (!m_handlers.onHeight)
        return;
    QTimer::singleShot(0, this, [this, height] { m_handlers.onHeight(height); });
}

void HTMLWebView::measureAfterLoad(bool ok)
{
    if (!ok)
        return;
    QPointer<HTMLWebView> self(this);
    // In the app's own world: it runs also where the page's scripts may not.
    m_page->runJavaScript(
        QStringLiteral("document.body ? document.body.scrollHeight : 0"), QWebEngineScript::ApplicationWorld,
        [self](const QVariant &value) {
            if (!self)
                return;
            const int type = value.typeId();
            const bool isNumber = type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
                                  || type == QMetaType::UInt || type == QMetaType::ULongLong;
            if (isNumber && value.toDouble() > 0)
                self->reportHeight(value.toDouble());
        });
}

bool HTMLWebView::event(QEvent *event)
{
    // The page is drawn by a child widget that Qt WebEngine adds later; it is
    // the one that receives wheel events.
    if (event->type() == QEvent::ChildAdded) {
        auto *child = static_cast<QChildEvent *>(event)->child();
        if (child && child->isWidgetType())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool HTMLWebView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && m_passesScroll) {
        // Qt does not pass a synthetic wheel event on to parents: hand it to
        // the nearest scrolling view around the card ourselves.
        QWidget *target = parentWidget();
        while (target && !qobject_cast<QAbstractScrollArea *>(target))
            target = target->parentWidget();
        if (auto *area = qobject_cast<QAbstractScrollArea *>(target)) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            QWidget *viewport = area->viewport();
            const QPointF position = viewport->mapFromGlobal(wheel->globalPosition());
            QWheelEvent forwarded(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                                  wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                  wheel->source());
            QApplication::sendEvent(viewport, &forwarded);
            return true;
        }
    }
    return QWebEngineView::eventFilter(watched, event);
}
