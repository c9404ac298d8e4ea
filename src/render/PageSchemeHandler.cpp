#include "render/PageSchemeHandler.h"

#include "render/WebSchemes.h"

#include <QBuffer>
#include <QUuid>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

// The profile lets go of a handler when it is deleted.
PageSchemeHandler::PageSchemeHandler(QWebEngineProfile *profile, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{
    profile->installUrlSchemeHandler(WebSchemes::Page, this);
    profile->installUrlSchemeHandler(WebSchemes::Command, this);
}

PageSchemeHandler *PageSchemeHandler::of(const QWebEngineProfile *profile)
{
    // The profile hands out its handlers as const; the caller publishes through it.
    return const_cast<PageSchemeHandler *>(
        qobject_cast<const PageSchemeHandler *>(profile->urlSchemeHandler(WebSchemes::Page)));
}

QUrl PageSchemeHandler::publish(const QString &html)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_pages.insert(id, html.toUtf8());
    QUrl url;
    url.setScheme(QString::fromLatin1(WebSchemes::Page));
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
    buffer->setData(m_pages.value(url.path()));
    buffer->open(QIODevice::ReadOnly);
    job->reply("text/html;charset=utf-8", buffer);
}
