#pragma once

#include "render/WebPage.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QToolButton;
class QWebEngineView;
class ThemeStore;
class WebController;

// One complete HTML page in a window of its own, with close, search and copy.
// The page is loaded once, themed like a card; it sends no height reports and
// its command links go nowhere.
class FullScreenHTML : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)

public:
    static constexpr int CopiedMs = 1400;

    // With `onClose`, closing calls it instead of ending the dialog.
    FullScreenHTML(const QString &html, const QString &title, ThemeStore &theme, std::function<void()> onClose = {},
                   QWidget *parent = nullptr, WebPage::Content content = WebPage::Content::live);

    QString html() const { return m_html; }
    QString title() const { return m_title; }
    bool copied() const { return m_copied; }

    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearSearchButton() const { return m_clear; }
    QToolButton *copyButton() const { return m_copyButton; }
    class WindowControls *windowControls() const { return m_controls; }
    QWebEngineView *webView() const { return m_view; }
    WebController *controller() const { return m_controller; }

    void closeViewer();
    // Escape too: a viewer given a close action leaves closing to it.
    void reject() override;
    void copy();
    void search();

    QSize sizeHint() const override { return {900, 680}; }

signals:
    void copiedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
    void setCopied(bool copied);

    QString m_html;
    QString m_title;
    std::function<void()> m_onClose;
    ThemeStore &m_theme;
    bool m_copied = false;
    WebController *m_controller;
    QWidget *m_header;
    class WindowControls *m_controls;
    QWidget *m_searchBox;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QToolButton *m_searchIcon;
    QToolButton *m_copyButton;
    QWebEngineView *m_view;
    WebPage *m_page;
};
