/*
 * Keeps one callback per name and runs it directly inside post; adding a name again replaces the
 * callback it had.
 */
#include "render/WebMessageBridge.h"

WebMessageBridge::WebMessageBridge(QObject *parent)
    : QObject(parent)
{
}

void WebMessageBridge::addHandler(const QString &name, Handler handler)
{
    m_handlers.insert(name, std::move(handler));
}

void WebMessageBridge::post(const QString &name, const QJsonValue &body)
{
    const auto found = m_handlers.constFind(name);
    if (found != m_handlers.constEnd() && *found)
        (*found)(body);
}
