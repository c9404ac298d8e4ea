#pragma once

#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace vantle::test {

// A loopback file host for model downloads: serves its files with an ETag,
// honours Range and If-Range (or ignores them when told), and can stall a
// transfer half-way, answer with an error status or redirect a path.
class ModelFileHost
{
public:
    static constexpr auto ETag = "\"model-v1\"";

    explicit ModelFileHost(const QHostAddress &address = QHostAddress::LocalHost)
    {
        m_listening = m_server.listen(address);
        m_server.setResponder([this](const LocalHttpServer::Request &request) { return answer(request); });
    }

    bool isListening() const { return m_listening; }
    QUrl url(const QString &path) const
    {
        QUrl url = m_server.url();
        url.setPath(path);
        return url;
    }
    void addFile(const QByteArray &path, const QByteArray &body) { m_files.insert(path, body); }
    void redirect(const QByteArray &path, const QUrl &to) { m_redirects.insert(path, to); }
    // Redirects come with a body that never ends.
    void setEndlessRedirects(bool endless) { m_endlessRedirects = endless; }
    qint64 endlessBytesSent() const { return m_server.endlessBytesSent(); }
    // The next answer sends only this many bytes and then waits.
    void stallNextAfter(qsizetype bytes) { m_stallAfter = bytes; }
    void setIgnoresRange(bool ignores) { m_ignoresRange = ignores; }
    void setStatus(int status) { m_status = status; }
    // The next answer announces no length and sends only this many bytes of
    // the file (all of it when negative) before it closes.
    void sendNextWithoutLength(qsizetype bytes = -1) { m_withoutLengthBytes = bytes, m_withoutLength = true; }
    // The next answer announces more than the file and closes after the file.
    void cutNextShort() { m_cutShort = true; }
    const QList<LocalHttpServer::Request> &requests() const { return m_server.requests(); }

    // A body of `size` bytes that differ from place to place, beginning as a
    // GGUF model file does.
    static QByteArray sample(qsizetype size)
    {
        QByteArray body(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            body[i] = char((i * 131 + i / 7) & 0xff);
        body.replace(0, std::min<qsizetype>(4, size), QByteArrayLiteral("GGUF").left(size));
        return body;
    }

private:
    LocalHttpServer::Reply answer(const LocalHttpServer::Request &request)
    {
        QByteArray path = request.path;
        if (const qsizetype query = path.indexOf('?'); query >= 0)
            path.truncate(query);
        if (m_redirects.contains(path))
            return {.status = 302,
                    .contentType = "text/plain",
                    .headers = {"Location: " + m_redirects.value(path).toEncoded()},
                    .endless = m_endlessRedirects};
        if (m_status != 200)
            return {m_status, "no", "text/plain"};
        if (!m_files.contains(path))
            return {404, "not found", "text/plain"};
        const QByteArray body = m_files.value(path);
        LocalHttpServer::Reply reply{200, body, "application/octet-stream", {QByteArray("ETag: ") + ETag}};
        const QByteArray range = request.headers.value("range");
        const QByteArray ifRange = request.headers.value("if-range");
        if (!range.isEmpty() && !m_ignoresRange && (ifRange.isEmpty() || ifRange == ETag)) {
            const qsizetype from = range.mid(6, range.indexOf('-') - 6).toLongLong();
            reply.status = 206;
            reply.body = body.mid(from);
            reply.headers.append("Content-Range: bytes " + QByteArray::number(from) + '-'
                                 + QByteArray::number(body.size() - 1) + '/' + QByteArray::number(body.size()));
        }
        reply.stallAfter = m_stallAfter;
        m_stallAfter = -1;
        reply.cutShort = std::exchange(m_cutShort, false);
        if (m_withoutLength) {
            reply.withoutLength = true;
            if (m_withoutLengthBytes >= 0)
                reply.body.truncate(m_withoutLengthBytes);
            m_withoutLength = false;
        }
        return reply;
    }

    LocalHttpServer m_server;
    bool m_listening = false;
    QMap<QByteArray, QByteArray> m_files;
    QMap<QByteArray, QUrl> m_redirects;
    bool m_endlessRedirects = false;
    qsizetype m_stallAfter = -1;
    bool m_withoutLength = false;
    bool m_cutShort = false;
    qsizetype m_withoutLengthBytes = -1;
    bool m_ignoresRange = false;
    int m_status = 200;
};

} // namespace vantle::test
