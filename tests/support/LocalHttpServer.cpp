#include "support/LocalHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace vantle::test {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The request once its head and Content-Length bytes of body have arrived.
std::optional<LocalHttpServer::Request> parseRequest(const QByteArray &data)
{
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    LocalHttpServer::Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (data.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = data.mid(headEnd + 4, length);
    return request;
}

} // namespace

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

bool LocalHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool LocalHttpServer::listen(const QHostAddress &address)
{
    return address.isLoopback() && m_server.listen(address, 0);
}

QUrl LocalHttpServer::url() const
{
    return QUrl(QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort()));
}

void LocalHttpServer::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const std::optional<Request> request = parseRequest(*buffer);
        if (!request)
            return;
        buffer->clear();
        m_requests.append(*request);
        const auto route = m_routes.constFind({request->method, request->path});
        const Reply reply = route != m_routes.constEnd() ? *route : m_responder ? m_responder(*request) : m_reply;
        if (reply.hang)
            return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status)
                            + "\r\nContent-Type: " + reply.contentType + "\r\n";
        if (reply.endless) {
            for (const QByteArray &header : reply.headers)
                answer += header + "\r\n";
            sendEndless(socket, answer, reply.body);
            return;
        }
        if (!reply.withoutLength)
            answer += "Content-Length: " + QByteArray::number(reply.body.size() + (reply.cutShort ? 100 : 0)) + "\r\n";
        answer += "Connection: close\r\n";
        for (const QByteArray &header : reply.headers)
            answer += header + "\r\n";
        if (reply.stallAfter >= 0) {
            socket->write(answer + "\r\n" + reply.body.left(reply.stallAfter));
            return;
        }
        answer += "\r\n" + reply.body;
        socket->write(answer);
        socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void LocalHttpServer::sendEndless(QTcpSocket *socket, const QByteArray &head, const QByteArray &body)
{
    constexpr qsizetype ChunkBytes = 64 * 1024;
    constexpr qint64 QueuedBytes = 1024 * 1024;
    const auto chunk = [](const QByteArray &data) {
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    };
    socket->write(head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    if (!body.isEmpty()) {
        socket->write(chunk(body));
        m_endlessSent += body.size();
    }
    const QByteArray filler = chunk(QByteArray(ChunkBytes, ' '));
    auto sent = std::make_shared<qint64>(body.size());
    // Kept topped up as the client drains it, so the server never holds more
    // than a little of the body itself.
    const auto topUp = [this, socket, filler, sent] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < QueuedBytes) {
            if (*sent >= EndlessBound) {
                socket->abort();
                return;
            }
            socket->write(filler);
            *sent += ChunkBytes;
            m_endlessSent += ChunkBytes;
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

} // namespace vantle::test
