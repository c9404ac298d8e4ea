#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One GET with a bound on its time and on the size of its body (the
// program's one reply cap, so a body past it is cut off as it comes). The answer
// reaches `done` once: the body of a 2xx reply, or the reason there is none
// ("HTTP 404", the network's description, a time-out, a body too large).
// The fetch is a child of `context`: when the context goes first, the
// transfer is aborted and `done` is never called.
class BoundedFetch : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        std::optional<QByteArray> body;
        QString error;
    };

    static void get(const QUrl &url, int timeoutMs, qint64 maxBytes, QObject *context,
                    std::function<void(const Result &)> done);

    ~BoundedFetch() override;

private:
    BoundedFetch(const QUrl &url, int timeoutMs, qint64 maxBytes, QObject *context,
                 std::function<void(const Result &)> done);
    void onFinished();
    QString tooLargeText() const;
    void finish(const Result &result);

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer;
    qint64 m_maxBytes;
    std::function<void(const Result &)> m_done;
    std::optional<QString> m_abortReason;
};
