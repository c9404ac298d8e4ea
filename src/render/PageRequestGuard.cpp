/*
 * Decides whether a page's request may load: the folder check comes first, then a remote address
 * is blocked, counted, logged and signalled unless allowed.
 */
#include "render/PageRequestGuard.h"

#include "core/AppLog.h"
#include "render/WebSchemes.h"

#include <QSet>

PageRequestGuard::PageRequestGuard(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

bool PageRequestGuard::isLocal(const QUrl &url)
{
    static const QSet<QString> local{
        QStringLiteral("file"),  QStringLiteral("data"), QStringLiteral("blob"),
        QStringLiteral("qrc"),   QStringLiteral("about"), QString::fromLatin1(WebSchemes::Page),
        QString::fromLatin1(WebSchemes::Command),
    };
    // A URL without a scheme is not in the set and so counts as remote.
    return local.contains(url.scheme().toLower());
}

void PageRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // Runs before the early return, so allowing remote content does not skip it.
    m_folder.interceptRequest(info);
    if (m_remoteAllowed || isLocal(info.requestUrl()))
        return;
    info.block(true);
    ++m_blockedRemote;
    appLog(QStringLiteral("🚫 WebPage: remote content not allowed for this page: ") + info.requestUrl().host());
    emit remoteRequestBlocked(info.requestUrl());
}
