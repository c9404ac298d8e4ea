#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>

// The object a page reaches over the web channel. The page side is a shim
// that gives pages the `window.webkit.messageHandlers.<name>.postMessage`
// they were written for; each post arrives here as (name, body).
class WebMessageBridge : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const QJsonValue &body)>;

    explicit WebMessageBridge(QObject *parent = nullptr);

    void addHandler(const QString &name, Handler handler);
    QStringList handlerNames() const { return m_handlers.keys(); }

public slots:
    // Called by the page; names without a handler are ignored.
    void post(const QString &name, const QJsonValue &body);

private:
    QHash<QString, Handler> m_handlers;
};
