/*
 * Keeps HTML pages in memory and answers the web engine's requests for them. publish stores a page
 * under a fresh id and returns its URL, requestStarted looks that id up, and release drops it.
 */
#include "render/PageSchemeHandler.h"

#include "render/WebSchemes.h"

#include <QBuffer>
#include <QUuid>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

PageSchemeHandler &PageSchemeHandler::of(QWebEngineProfile *profile)
{
    const QWebEngineUrlSchemeHandler *installed = profile->urlSchemeHandler(WebSchemes::Page);
    // The cast gives null both for no handler and for one of another class. The profile returns a
    // const pointer, but publish must change the handler.
    if (auto *handler = qobject_cast<PageSchemeHandler *>(const_cast<QWebEngineUrlSchemeHandler *>(installed)))
        return *handler;
    auto *made = new PageSchemeHandler(profile);
    profile->installUrlSchemeHandler(WebSchemes::Page, made);
    profile->installUrlSchemeHandler(WebSchemes::Command, made);
    return *made;
}

PageSchemeHandler::PageSchemeHandler(QWebEngineProfile *profile)
    : QWebEngineUrlSchemeHandler(profile)
{
}

QUrl PageSchemeHandler::publish(const QString &html)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_pages.insert(id, html.toUtf8());
    QUrl url;
    url.setScheme(QString::fromLatin1(WebSchemes::Page));
    // The path is the bare id without a slash, so url.path() is the key in m_pages.
    url.setPath(id);
    return url;
}

void PageSchemeHandler::release(const QUrl &url)
{
    m_pages.remove(url.path());
}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (url.scheme() != QLatin1String(WebSchemes::Page) || !m_pages.contains(url.path())) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // The engine reads the device on its own thread until the job is gone, so
    // the buffer must outlive the job's destructor rather than die inside it.
    auto *buffer = new QBuffer;
    connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
    // The buffer has its own copy, so a release() during the job does not cut it short.
    buffer->setData(m_pages.value(url.path()));
    buffer->open(QIODevice::ReadOnly);
    job->reply("text/html;charset=utf-8", buffer);
}
