#pragma once

#include "render/WebPage.h"

#include <QDateTime>
#include <QString>
#include <QWebEngineView>

#include <functional>

class LaterPass;
class WebController;

// The web view inside an HTML card. It loads the themed page from text, sizes
// nothing itself but reports every height the page gives (the "resize"
// message and the body height after each finished load), turns command links
// into calls of the card's handlers, reloads the page after a change of
// appearance or an ended content process, and hands wheel events to the
// enclosing view while `passesScroll` is on.
class HTMLWebView : public QWebEngineView
{
    Q_OBJECT

public:
    struct Handlers
    {
        std::function<void(const QString &)> onCommand;
        std::function<void(const QString &)> onFill;
        std::function<void(const QString &)> onAction;
        std::function<void(double)> onHeight;
    };

    // Loads the page, themed with the current appearance, in a pass of
    // `later` (see LaterPass). An inert page (restored from a saved file)
    // runs no script of its own and loads nothing remote.
    HTMLWebView(const QString &html, LaterPass &later, WebController *controller, Handlers handlers,
                QWidget *parent = nullptr, WebPage::Content content = WebPage::Content::live);

    // The page with the theme's style block as the last element of its head,
    // or in front of it when it has no "</head>".
    static QString themedHTML(const QString &page, const QString &themeCSSBlock);
    static QString themedHTML(const QString &page);

    bool passesScroll() const { return m_passesScroll; }
    void setPassesScroll(bool passes) { m_passesScroll = passes; }

    // Reloads the page when `themeKey` differs from the loaded page's key.
    void applyThemeKey(const QString &themeKey);
    QString loadedThemeKey() const { return m_loadedThemeKey; }
    WebPage *webPage() const { return m_page; }
    // How many times the themed page was loaded (tests).
    int loadCount() const { return m_loadCount; }
    // Shown in place of a page whose renderer ended more often than it is restarted.
    static constexpr auto NotDrawnText = "This card could not be drawn.";
    static constexpr int MaxRendererRestarts = 3;
    static constexpr int FirstRestartPauseMs = 250;
    // A renderer that stayed up this long has its restarts counted afresh.
    static constexpr int RendererCalmSeconds = 60;
    bool gaveUpDrawing() const { return m_givenUp; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadThemedPage();
    void recoverFromEndedRenderer();
    static QString notDrawnPage();
    void routeCommandLink(const QUrl &url);
    void reportHeight(double height);
    void measureAfterLoad(bool ok);

    QString m_html;
    Handlers m_handlers;
    WebPage *m_page;
    QString m_loadedThemeKey;
    bool m_passesScroll = true;
    int m_loadCount = 0;
    int m_rendererEnds = 0;
    QDateTime m_lastRendererEnd;
    bool m_givenUp = false;
};
