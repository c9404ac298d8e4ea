#pragma once

#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

// Serves pages larger than setHtml accepts from memory under the page scheme,
// and refuses every request of the command scheme (command links are handled
// before they become requests; anything else asking for one gets nothing).
// One instance per web profile, installed on it and owned by it at the first
// page made there: making the profile sets up the web engine, which the
// program puts off until a page is first shown.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    // The handler serving `profile`, installed there if it has none yet.
    static PageSchemeHandler &of(QWebEngineProfile *profile);

    // Keeps `html` until release() and returns the URL that serves it.
    QUrl publish(const QString &html);
    void release(const QUrl &url);
    qsizetype publishedCount() const { return m_pages.size(); }

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    explicit PageSchemeHandler(QWebEngineProfile *profile);

    QHash<QString, QByteArray> m_pages;
};
