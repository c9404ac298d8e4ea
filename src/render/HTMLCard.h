#pragma once

#include "render/FullScreenHTML.h"
#include "render/WebPage.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>

#include <functional>

class HTMLWebView;
class LaterPass;
class QAbstractButton;
class QToolButton;
class ThemeStore;
class WebController;

// One HTML result page inside the conversation, drawn in place and as tall as
// its page reports (capped at maxHeight unless flush, and at MaxDrawnHeight
// always); a page too large to draw whole shows its start. Links of the command
// scheme reach the three handlers; the header row (unless flush or the page
// carries "vantle:nochrome") zooms the page into the full-screen viewer and
// copies its text. The web view may be let go while the card is far from
// view and made again when it comes near: the card keeps its height between.
class HTMLCard : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double cardHeight READ cardHeight NOTIFY cardHeightChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY zoomedChanged)

public:
    struct Handlers
    {
        std::function<void(const QString &)> onCommand; // "help" or "help <topic>"
        std::function<void(const QString &)> onFill; // text for the input field
        std::function<void(const QString &)> onAction; // one suggested action, as the base64 of its JSON
    };

    // The most of a page one card hands the web engine (UTF-16 units): a
    // page of a few megabytes drawn whole ended the program. Past it the
    // card shows the page's start and says so.
    static constexpr qsizetype MaxPageChars = 1000 * 1000;
    // The tallest a card is drawn, whatever its page reports: the web view
    // draws into one picture of its whole size, and a card a million pixels
    // tall ended the program (graphics cards take pictures of 16384 pixels
    // a side, often no more; this leaves room for a pixel ratio of two). A
    // taller page scrolls inside the card.
    static constexpr double MaxDrawnHeight = 8000;
    static constexpr double StartHeight = 40;
    static constexpr double MinimumHeight = 24;
    static constexpr int CopiedMs = 1400;

    // Whether the card starts with its web view, or without one until restorePage().
    enum class Start { withPage, withoutPage };

    // An inert card (restored from a saved file) runs no script, loads
    // nothing remote, and so does its full-screen viewer. Its page starts in
    // a pass of `later`, the window's queue of put-off work.
    HTMLCard(const QString &html, double maxHeight, bool flush, ThemeStore &theme, LaterPass &later,
             Handlers handlers = {}, QWidget *parent = nullptr, WebPage::Content content = WebPage::Content::live,
             Start start = Start::withPage);
    ~HTMLCard() override;

    // Lets the web view go (in a later pass: its teardown is costly) and
    // keeps the height the page last reported. Its engine's memory, the
    // picture of the whole card among it, goes with it.
    void releasePage();
    // Makes the web view again and loads the page; nothing when it has one.
    void restorePage();
    bool hasPage() const { return m_webView != nullptr; }
    // Whether the page has reported a height since it was made (or restored).
    bool measured() const { return m_measured; }

    static bool isChromeless(const QString &html);
    // The page as the card shows it: whole when it is within MaxPageChars,
    // else its start, cut before a tag where there is one near the limit.
    static QString boundedPage(const QString &html);

    // The page handed to the web engine (see boundedPage).
    QString html() const { return m_html; }
    WebPage::Content content() const { return m_content; }
    // Whether the page was too large to show whole.
    bool cut() const { return m_cut; }
    double maxHeight() const { return m_maxHeight; }
    bool flush() const { return m_flush; }
    double cardHeight() const { return m_height; }
    // Whether the page may be taller than the card (it then scrolls inside).
    bool clamped() const { return m_height >= (m_flush ? MaxDrawnHeight : std::min(m_maxHeight, MaxDrawnHeight)); }
    bool copied() const { return m_copied; }
    bool zoomed() const { return m_zoomed; }
    bool hasHeaderRow() const { return m_header != nullptr; }

    // None while the page is let go (see releasePage).
    HTMLWebView *webView() const { return m_webView; }
    WebController *controller() const { return m_controller; }
    QToolButton *copyButton() const { return m_copyButton; }
    QAbstractButton *zoomButton() const;
    FullScreenHTML *viewer() const { return m_viewer; }

    // The height rule: every height the page reports goes through here.
    void applyHeight(double reported);
    void copy();
    void zoom();

    QSize sizeHint() const override;

signals:
    void cardHeightChanged();
    // A web view was made (at the start or by restorePage) or let go.
    void pageChanged();
    // The web view finished loading its page.
    void pageLoaded();
    void copiedChanged();
    void zoomedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void makeWebView();
    void buildHeaderRow();
    void restyle();
    void setCopied(bool copied);
    void layoutChildren();

    QString m_html;
    WebPage::Content m_content;
    bool m_cut;
    double m_maxHeight;
    bool m_flush;
    ThemeStore &m_theme;
    LaterPass &m_later;
    Handlers m_handlers;
    double m_height = StartHeight;
    bool m_measured = false;
    int m_pageGeneration = 0;
    bool m_copied = false;
    bool m_zoomed = false;
    WebController *m_controller;
    HTMLWebView *m_webView = nullptr;
    QWidget *m_header = nullptr;
    class WindowControls *m_windowControls = nullptr;
    QToolButton *m_copyButton = nullptr;
    QPointer<FullScreenHTML> m_viewer;
};
