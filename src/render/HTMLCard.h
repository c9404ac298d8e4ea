#pragma once

#include "render/FullScreenHTML.h"
#include "render/WebPage.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class HTMLWebView;
class QAbstractButton;
class QToolButton;
class WebController;

// One HTML result page inside the conversation, drawn in place and as tall as
// its page reports (capped at maxHeight unless flush). Links of the command
// scheme reach the three handlers; the header row (unless flush or the page
// carries "vantle:nochrome") zooms the page into the full-screen viewer and
// copies its text.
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
        std::function<void(const QString &)> onAction; // one suggested action's JSON
    };

    static constexpr double StartHeight = 40;
    static constexpr double MinimumHeight = 24;
    static constexpr int CopiedMs = 1400;

    // An inert card (restored from a saved file) runs no script, loads
    // nothing remote, and so does its full-screen viewer.
    HTMLCard(const QString &html, double maxHeight, bool flush, Handlers handlers = {}, QWidget *parent = nullptr,
             WebPage::Content content = WebPage::Content::live);
    ~HTMLCard() override;

    static bool isChromeless(const QString &html);

    QString html() const { return m_html; }
    WebPage::Content content() const { return m_content; }
    double maxHeight() const { return m_maxHeight; }
    bool flush() const { return m_flush; }
    double cardHeight() const { return m_height; }
    bool clamped() const { return !m_flush && m_height >= m_maxHeight; }
    bool copied() const { return m_copied; }
    bool zoomed() const { return m_zoomed; }
    bool hasHeaderRow() const { return m_header != nullptr; }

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
    void copiedChanged();
    void zoomedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildHeaderRow();
    void restyle();
    void setCopied(bool copied);
    void layoutChildren();

    QString m_html;
    WebPage::Content m_content;
    double m_maxHeight;
    bool m_flush;
    double m_height = StartHeight;
    bool m_copied = false;
    bool m_zoomed = false;
    WebController *m_controller;
    HTMLWebView *m_webView;
    QWidget *m_header = nullptr;
    class WindowControls *m_windowControls = nullptr;
    QToolButton *m_copyButton = nullptr;
    QPointer<FullScreenHTML> m_viewer;
};
