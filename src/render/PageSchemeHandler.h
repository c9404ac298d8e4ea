#pragma once

#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// Serves pages larger than setHtml accepts from memory under the page scheme,
// and refuses every request of the command scheme (command links are handled
// before they become requests; anything else asking for one gets nothing).
// One instance, installed on the default profile on first use.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    static PageSchemeHandler &shared();

    // Keeps `html` until release() and returns the URL that serves it.
    QUrl publish(const QString &html);
    void release(const QUrl &url);
    qsizetype publishedCount() const { return m_pages.size(); }

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    PageSchemeHandler();

    QHash<QString, QByteArray> m_pages;
};
