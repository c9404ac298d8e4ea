#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class PlainTextEditorSheet;
class QStackedLayout;
class QTextEdit;
class QToolButton;
class QWebEngineView;
class RemoteContentBar;
class SheetChrome;
class ThemeStore;
class WebPage;

// One markdown file, rendered for reading on a themed page, with a raw view
// and an editor sheet. It reads the file anew whenever it builds its
// content (opening, switching views, after a save in the sheet, a change of
// appearance), so it always shows what is on disk; a file that cannot be
// read as UTF-8 shows "(could not read file)". Embedded it fills a file tab;
// on its own it has a close action and a minimum size. Remote pictures and
// styles wait until the user allows them in the bar over the page; a clicked
// link opens in the desktop's browser.
class MarkdownView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool showRaw READ showRaw WRITE setShowRaw NOTIFY showRawChanged)
    Q_PROPERTY(int reloadToken READ reloadToken NOTIFY reloadTokenChanged)

public:
    static constexpr auto UnreadableText = "(could not read file)";

    MarkdownView(const QUrl &url, bool embedded, ThemeStore &theme, QWidget *parent = nullptr);

    // The document page of `markdown` in the stored appearance.
    static QString pageHTML(const QString &markdown);
    // The file's text, or the unreadable text.
    static QString fileText(const QUrl &url);

    QUrl url() const { return m_url; }
    bool embedded() const { return m_embedded; }
    bool showRaw() const { return m_showRaw; }
    void setShowRaw(bool raw);
    int reloadToken() const { return m_reloadToken; }

    // Presents the editor sheet for the file.
    void edit();
    void dismiss();

    PlainTextEditorSheet *editorSheet() const;
    QWebEngineView *webView() const { return m_webView; }
    WebPage *webPage() const { return m_page; }
    RemoteContentBar *remoteContentBar() const { return m_remoteBar; }
    QTextEdit *rawView() const { return m_raw; }
    QToolButton *editButton() const { return m_editButton; }
    QToolButton *rawButton() const { return m_rawButton; }
    QWidget *controls() const { return m_capsule; }
    SheetChrome *chrome() const { return m_chrome; }
    // How many pages were loaded (tests).
    int pageLoadCount() const { return m_pageLoads; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void showRawChanged();
    void reloadTokenChanged();
    // The close action of a view on its own.
    void dismissed();
    // The edit sheet wrote the file with this text.
    void sourceSaved(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    void buildControls();
    void rebuild();
    void restyle();
    void placeControls();

    QUrl m_url;
    bool m_embedded;
    ThemeStore &m_theme;
    bool m_showRaw = false;
    int m_reloadToken = 0;
    int m_pageLoads = 0;
    SheetChrome *m_chrome;
    QWidget *m_content;
    QStackedLayout *m_stack;
    QWebEngineView *m_webView;
    WebPage *m_page;
    RemoteContentBar *m_remoteBar;
    QTextEdit *m_raw;
    QWidget *m_capsule;
    QToolButton *m_editButton;
    QToolButton *m_rawButton;
    QPointer<PlainTextEditorSheet> m_editor;
};
