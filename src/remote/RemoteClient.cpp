#include "remote/RemoteClient.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroSignal>

namespace {

QNetworkAccessManager &threadManager()
{
    // Managers belong to the thread that made them. Never destroyed: a
    // thread-local object would be torn down after the application object.
    thread_local QNetworkAccessManager *manager = new QNetworkAccessManager;
    return *manager;
}

RemoteClient::CallReply failed(const QString &error)
{
    RemoteClient::CallReply reply;
    reply.error = error;
    return reply;
}

QString statusError(int status, const QByteArray &body)
{
    QString message = QString::fromUtf8(body).trimmed();
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (object.value(u"error").isString())
        message = object.value(u"error").toString();
    return QStringLiteral("remote %1: %2").arg(status).arg(message);
}

// Built outside the coroutines: g++ 12 rejects some initializer lists there.
QJsonObject execArgs(const QString &cmd, const QString &cwd)
{
    return QJsonObject{{u"cmd"_qs, cmd}, {u"cwd"_qs, cwd}};
}

QJsonObject writeArgs(const QString &path, const QString &text)
{
    return QJsonObject{{u"path"_qs, path}, {u"content"_qs, text}};
}

RemoteClient::ExecReply execReply(const RemoteClient::CallReply &reply)
{
    RemoteClient::ExecReply result;
    if (reply.error) {
        result.error = reply.error;
        return result;
    }
    const QJsonValue code = reply.object.value(u"code");
    result.stdoutText = reply.object.value(u"stdout").toString();
    result.stderrText = reply.object.value(u"stderr").toString();
    result.code = code.isDouble() && code.toDouble() == double(code.toInt()) ? code.toInt() : 0;
    return result;
}

} // namespace

bool RemoteClient::isSafeAddress(const QUrl &url)
{
    if (url.scheme() == u"https")
        return true;
    if (url.scheme() != u"http")
        return false;
    const QString host = url.host();
    return host == u"localhost" || QHostAddress(host).isLoopback();
}

QCoro::Task<RemoteClient::CallReply> RemoteClient::call(QString op, QJsonObject args) const
{
    const Transport transport = m_transport;
    if (!transport.url.isValid() || !isSafeAddress(transport.url))
        co_return failed(QString::fromLatin1(InsecureAddress));
    QUrl url = transport.url;
    url.setPath(url.path().endsWith(u'/') ? url.path() + op : url.path() + u'/' + op);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + transport.token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(TimeoutMs);
    QPointer<QNetworkReply> reply = threadManager().post(request, QJsonDocument(args).toJson(QJsonDocument::Compact));
    QNetworkReply *pending = reply.data();
    co_await qCoro(pending, &QNetworkReply::finished);
    if (!reply)
        co_return failed(QStringLiteral("the request was cancelled"));
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    if (status != 0 && (status < 200 || status > 299))
        co_return failed(statusError(status, body));
    if (reply->error() != QNetworkReply::NoError)
        co_return failed(reply->errorString());
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        co_return failed(QString::fromLatin1(UnexpectedResponse));
    RemoteClient::CallReply ok;
    ok.object = document.object();
    co_return ok;
}

QCoro::Task<RemoteClient::ExecReply> RemoteClient::exec(QString cmd, QString cwd) const
{
    QCoro::Task<CallReply> calling = call(QStringLiteral("exec"), execArgs(cmd, cwd));
    const CallReply reply = co_await std::move(calling);
    co_return execReply(reply);
}

QCoro::Task<RemoteClient::CallReply> RemoteClient::writeText(QString path, QString text) const
{
    QCoro::Task<CallReply> calling = call(QStringLiteral("write"), writeArgs(path, text));
    const CallReply reply = co_await std::move(calling);
    co_return reply;
}
