#pragma once

#include <QString>
#include <QWebEngineView>

#include <functional>

class WebPage;

// The web view of a rendered notebook cell: a transparent page that reports
// its body height through the "mdheight" message, measured once more when
// each load has finished. It loads a page again only when the page text or
// the appearance key differs from what it last loaded. It is a document
// page: nothing remote until allowed, links open in the desktop's browser.
class RenderedMarkdown : public QWebEngineView
{
    Q_OBJECT

public:
    // Each reported height, a finite number, after the message has been
    // handled; other messages are ignored.
    using HeightHandler = std::function<void(double)>;

    explicit RenderedMarkdown(HeightHandler onHeight, QWidget *parent = nullptr);

    // The cell page of `markdown` in the stored appearance.
    static QString pageHTML(const QString &markdown);

    // Loads `html` unless it was the last page loaded under `paletteKey`.
    void update(const QString &html, const QString &paletteKey);
    // Loads the last page again (remote content was allowed since).
    void reload();

    WebPage *webPage() const { return m_page; }
    // How many pages were loaded (tests).
    int loadCount() const { return m_loadCount; }

private:
    void reportHeight(double height);
    void measureAfterLoad(bool ok);

    HeightHandler m_onHeight;
    WebPage *m_page;
    QString m_loaded;
    QString m_loadedHTML;
    int m_loadCount = 0;
};
