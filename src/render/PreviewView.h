#pragma once

#include <QWidget>

class BlockedPage;
class PreviewModel;
class QLabel;
class QLineEdit;
class QToolButton;
class ServerStore;
class ThemeStore;
class WebViewController;
class BrowserGuardrails;

// The Preview tab: a small browser over the project. Its toolbar has back,
// forward, the page's security symbol, the address field and Reload, and
// under them the served site's address or a menu of the project's HTML files;
// the page area shows the web view, covered by the blocked page while the
// guard holds a navigation.
class PreviewView : public QWidget
{
    Q_OBJECT

public:
    // The browser checks every navigation against `guard`, which outlives the view.
    PreviewView(ThemeStore &theme, ServerStore &server, BrowserGuardrails &guard, QWidget *parent = nullptr);

    WebViewController &web() const { return *m_web; }
    PreviewModel &model() const { return *m_model; }

    // The address field's clear button: empties the text and focuses the field.
    void clearAddress();

    // The symbol beside the address: "circle.dotted" while loading, else a
    // closed lock for https and local pages and an open one for plain http.
    QString statusSymbol() const { return m_statusSymbol; }

    QLineEdit *addressField() const { return m_address; }
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    QToolButton *reloadButton() const { return m_reload; }
    QLabel *serverLabel() const { return m_serverLabel; }
    QToolButton *fileMenuButton() const { return m_fileMenu; }
    BlockedPage *blockedPage() const { return m_blocked; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void applyTheme();
    void syncToolbar();
    void syncStatus();
    void syncFiles();
    void syncBlocked();
    QToolButton *toolButton(const QString &symbol, const QString &name);

    ThemeStore &m_theme;
    WebViewController *m_web;
    PreviewModel *m_model;
    QWidget *m_toolbar = nullptr;
    QWidget *m_divider = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QLabel *m_status = nullptr;
    QString m_statusSymbol;
    QWidget *m_addressBox = nullptr;
    QLineEdit *m_address = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_reload = nullptr;
    QLabel *m_folder = nullptr;
    QLabel *m_serverLabel = nullptr;
    QToolButton *m_fileMenu = nullptr;
    BlockedPage *m_blocked = nullptr;
};
