#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QHostAddress>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vantle::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests: every request gets the
// canned reply, or what the responder returns for it, and every request is
// recorded. Lives on the test's thread
// and answers while that thread processes events (waitUntil, co_await).
class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Reply
    {
        int status = 200;
        QByteArray body = {};
        QByteArray contentType = "application/json";
        // Further header lines ("Name: value"), such as a redirect's Location.
        QList<QByteArray> headers = {};
        // Reads the request and never answers (for time-outs).
        bool hang = false;
        // Announces more body than it sends, then closes the connection.
        bool cutShort = false;
        // Sends no Content-Length: the body ends where the connection closes.
        bool withoutLength = false;
        // Sends the head and this many bytes of the body, then keeps the
        // connection open without a further byte (a transfer in progress).
        qsizetype stallAfter = -1;
        // Sends the body, then filler in chunks without end (chunked, so no
        // length is announced) for as long as the client reads; a client
        // that never stops meets EndlessBound and a dropped connection.
        bool endless = false;
    };

    // How far an endless body goes before the server gives up on it: far
    // past any reply cap, and small enough that a client without one
    // survives it.
    static constexpr qint64 EndlessBound = 160 * 1024 * 1024;

    explicit LocalHttpServer(QObject *parent = nullptr);

    // Listens on a free loopback port; false when that failed.
    bool listen();
    // Listens on a free port of another loopback address (127.0.0.2, say).
    bool listen(const QHostAddress &address);
    // "http://<address>:<port>", 127.0.0.1 unless listening elsewhere
    QUrl url() const;
    void setReply(const Reply &reply) { m_reply = reply; }
    // Answers each request by its method, path and query; replaces the
    // canned reply while set.
    void setResponder(std::function<Reply(const Request &)> responder) { m_responder = std::move(responder); }
    // Answers `method` on `path` (with its query, as sent) with `reply`;
    // routes come before the responder and the canned reply.
    void setRoute(const QByteArray &method, const QByteArray &path, const Reply &reply)
    {
        m_routes.insert({method, path}, reply);
    }
    void clearRoutes() { m_routes.clear(); }
    const QList<Request> &requests() const { return m_requests; }
    // The body bytes handed to the connections of endless replies so far.
    qint64 endlessBytesSent() const { return m_endlessSent; }

private:
    void serve(QTcpSocket *socket);
    void sendEndless(QTcpSocket *socket, const QByteArray &head, const QByteArray &body);

    QTcpServer m_server;
    Reply m_reply;
    std::function<Reply(const Request &)> m_responder;
    QMap<std::pair<QByteArray, QByteArray>, Reply> m_routes;
    QList<Request> m_requests;
    qint64 m_endlessSent = 0;
};

} // namespace vantle::test
