#pragma once

#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

// Serves pages larger than setHtml accepts from memory under the page scheme,
// and refuses every request of the command scheme (command links are handled
// before they become requests; anything else asking for one gets nothing).
// Made by the owner of the profile it serves (the composition root, for the
// default profile every page uses), and installed on it for its life; a page
// finds it through its own profile.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    explicit PageSchemeHandler(QWebEngineProfile *profile, QObject *parent = nullptr);

    // The handler installed on `profile`, or none.
    static PageSchemeHandler *of(const QWebEngineProfile *profile);

    // Keeps `html` until release() and returns the URL that serves it.
    QUrl publish(const QString &html);
    void release(const QUrl &url);
    qsizetype publishedCount() const { return m_pages.size(); }

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QHash<QString, QByteArray> m_pages;
};
