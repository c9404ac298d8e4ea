#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEngineView>

#include <functional>

// The handle through which a card or viewer reaches the web view that shows
// its page, for copying and searching. It does not keep the view alive.
class WebController : public QObject
{
    Q_OBJECT

public:
    explicit WebController(QObject *parent = nullptr);

    QWebEngineView *webView() const { return m_webView; }
    void setWebView(QWebEngineView *view) { m_webView = view; }

    // Copies the page's visible text, trimmed, to the clipboard. done(true)
    // after a copy; done(false) when the text is empty or not text; not
    // called at all without a web view.
    void copyText(std::function<void(bool copied)> done);
    // copyText for a "Copied" flash: after a copy, show(true), then
    // show(false) `shownMs` later; nothing once `context` is gone.
    void copyTextFlashing(QObject *context, int shownMs, std::function<void(bool shown)> show);
    // Selects the next match of `text` (any letter case, wrapping around).
    void find(const QString &text);

    // The page script find() runs: window.find with the text as a string literal.
    static QString findScript(const QString &text);

private:
    QPointer<QWebEngineView> m_webView;
};
