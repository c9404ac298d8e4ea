/*
 * Talks to the relay's account, host-list and bug-report endpoints over HTTP with JSON bodies. The
 * public calls build a body or pass a token to post() or get(), which both go through send(); that
 * checks the address, sends the request, waits without blocking and lets readReply() turn the
 * answer into a JSON object or an error. The calls then pick out the members they need and pass
 * errors on unchanged. Tokens are handed in and out by the caller and not kept here.
 */
#include "accounts/RelayAuth.h"

#include "config/RelaySession.h"
#include "core/AppInfo.h"
#include "core/ReplySizeCap.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroSignal>

#include <memory>

namespace {

QString relayText(const char *key)
{
    return UserDefaults::standard().value(QString::fromLatin1(key)).toString();
}

// A missing member and one of another type both give the fallback; a number is not turned into
// text. An empty string that is present is returned as it is.
QString stringOr(const QJsonObject &object, const char *member, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(member));
    return value.isString() ? value.toString() : fallback;
}

bool boolOr(const QJsonObject &object, const char *member, bool fallback)
{
    const QJsonValue value = object.value(QLatin1String(member));
    return value.isBool() ? value.toBool() : fallback;
}

RelayAuth::Error badResponse()
{
    return RelayAuth::Error{RelayAuth::Error::Kind::badResponse, 0, {}};
}

// Carries an error over to a result of another value type. Call it only after the reply has tested
// as failed, since it dereferences the error unchecked.
template<typename T>
RelayAuth::Result<T> passOn(const RelayAuth::Result<QJsonObject> &reply)
{
    return RelayAuth::Result<T>::failed(*reply.error);
}

} // namespace

// A 404 whose message is "no account" reads "relay 404: no account". For a transport error the
// message is already the full text, so that case leaves the switch and returns it alone.
QString RelayAuth::Error::description() const
{
    switch (kind) {
    case Kind::http:
        return QStringLiteral("relay ") + QString::number(code) + QStringLiteral(": ") + message;
    case Kind::badResponse:
        return QStringLiteral("unexpected response from relay");
    case Kind::refusedAddress:
        return QStringLiteral("Enter a valid https server URL.");
    case Kind::transport:
        break;
    }
    return message;
}

RelayAuth::RelayAuth(QUrl baseURL)
    : m_baseURL(std::move(baseURL))
{
}

// Gives no client when the stored address is empty or fails strict parsing. Whether the address
// may carry a password is decided later, in send().
std::optional<RelayAuth> RelayAuth::fromDefaults()
{
    const QString text = relayText(RelayKeys::Url);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return RelayAuth(url);
}

QString RelayAuth::defaultServerURL()
{
    // Trimmed first, so a setting of nothing but blanks counts as unset and the built-in server is
    // used.
    const QString configured = relayText(kDefaultServer).trimmed();
    return configured.isEmpty() ? QString::fromLatin1(BuiltInServer) : configured;
}

QString RelayAuth::registrationAccessCode()
{
    return relayText(kAccessCode);
}

// Appends below the path the base already has: "/api" and "auth/login" give "/api/auth/login", and
// an empty base path gives "/auth/login". `path` must not begin with a slash, or the result has
// two.
QUrl RelayAuth::endpoint(const QString &path) const
{
    QUrl url = m_baseURL;
    QString basePath = url.path();
    if (!basePath.endsWith(u'/'))
        basePath += u'/';
    url.setPath(basePath + path);
    return url;
}

RelayAuth::Result<QJsonObject> RelayAuth::readReply(QNetworkReply &reply)
{
    // No status means that no HTTP answer arrived. The status is tested and not the reply's error,
    // because Qt reports a 4xx or 5xx as an error too, and the relay's own message in the body
    // would be lost.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return Result<QJsonObject>::failed(Error{Error::Kind::transport, 0, reply.errorString()});
    const int code = status.toInt();
    const QJsonDocument document = QJsonDocument::fromJson(ReplySizeCap::body(&reply));
    // A body that is no JSON object counts as an empty one. A 502 with an HTML page thus gives the
    // message "HTTP 502", and a success without JSON is left to the callers, which find their
    // members absent.
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    if (code < 200 || code > 299) {
        const QString message = stringOr(object, "error", QStringLiteral("HTTP ") + QString::number(code));
        return Result<QJsonObject>::failed(Error{Error::Kind::http, code, message});
    }
    return Result<QJsonObject>{object, std::nullopt};
}

// The parameters are taken by value because a coroutine keeps its own copies in its frame;
// references could dangle once it is suspended.
QCoro::Task<RelayAuth::Result<QJsonObject>>
RelayAuth::send(QByteArray method, QString path, std::optional<QByteArray> body, std::optional<QString> token,
                qint64 maxBytes) const
{
    const QUrl url = endpoint(path);
    // Tested before the request exists, so neither token nor body leaves for an address that may
    // not carry them.
    if (!SecretTransport::mayCarrySecret(url))
        co_return Result<QJsonObject>::failed(Error{Error::Kind::refusedAddress, 0, {}});

    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    // A redirect elsewhere would carry the token and the password along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());

    QNetworkAccessManager network;
    // Without a body the other overload is used, so a GET goes out with no content. The manager
    // above lives in the coroutine's frame and so stays alive across the wait.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        body ? network.sendCustomRequest(request, method, *body) : network.sendCustomRequest(request, method),
        [](QNetworkReply *r) { r->deleteLater(); });
    ReplySizeCap::apply(reply.get(), maxBytes);
    // finished is emitted once; awaiting it on a reply that is already done would never resume.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    // Must come before readReply(): a cut-off answer may already have delivered a 200 status and
    // would otherwise pass for a success with an empty object.
    if (ReplySizeCap::wasExceeded(reply.get()))
        co_return Result<QJsonObject>::failed(
            Error{Error::Kind::transport, 0, ReplySizeCap::exceededText(QStringLiteral("The relay's answer"), maxBytes)});
    co_return readReply(*reply);
}

// Not a coroutine itself: it hands send()'s task straight back, and the arguments are moved into
// that coroutine's frame.
QCoro::Task<RelayAuth::Result<QJsonObject>> RelayAuth::post(QString path, QJsonObject body,
                                                            std::optional<QString> token) const
{
    return send("POST", std::move(path), QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(token),
                MaxAnswerBytes);
}

QCoro::Task<RelayAuth::Result<QJsonObject>> RelayAuth::get(QString path, QString token, qint64 maxBytes) const
{
    return send("GET", std::move(path), std::nullopt, std::move(token), maxBytes);
}

// Signing in and registering differ only in the path and the added access code. Both need a
// "token" string in the answer; a 2xx without one is reported as badResponse.
QCoro::Task<RelayAuth::Result<QString>> RelayAuth::login(QString email, QString password, bool registering) const
{
    QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    if (registering)
        body.insert(QStringLiteral("access_code"), registrationAccessCode());
    const auto reply = co_await post(registering ? QStringLiteral("auth/register") : QStringLiteral("auth/login"), body,
                                     std::nullopt);
    if (!reply)
        co_return passOn<QString>(reply);
    const QJsonValue token = reply.value->value(QLatin1String("token"));
    if (!token.isString())
        co_return Result<QString>::failed(badResponse());
    co_return Result<QString>{token.toString(), std::nullopt};
}

// Any 2xx counts as done and the content of the answer is ignored.
QCoro::Task<RelayAuth::Result<RelayAuth::Done>> RelayAuth::postEmail(QString path, QString email) const
{
    const QJsonObject body{{QStringLiteral("email"), email}};
    const auto reply = co_await post(path, body, std::nullopt);
    if (!reply)
        co_return passOn<Done>(reply);
    co_return Result<Done>{Done{}, std::nullopt};
}

QCoro::Task<RelayAuth::Result<RelayAuth::Done>> RelayAuth::forgotPassword(QString email) const
{
    return postEmail(QStringLiteral("auth/forgot"), std::move(email));
}

// Members that are absent or of the wrong type do not fail the call: an empty object reads as not
// verified, not bounced and with an empty address.
QCoro::Task<RelayAuth::Result<RelayAuth::Status>> RelayAuth::status(QString token) const
{
    const auto reply = co_await get(QStringLiteral("auth/status"), token);
    if (!reply)
        co_return passOn<Status>(reply);
    const QJsonObject &object = *reply.value;
    co_return Result<Status>{
        Status{boolOr(object, "verified", false), stringOr(object, "email", {}), boolOr(object, "bounced", false)},
        std::nullopt};
}

QCoro::Task<RelayAuth::Result<RelayAuth::Done>> RelayAuth::resendVerification(QString email) const
{
    return postEmail(QStringLiteral("auth/resend-verification"), std::move(email));
}

// Authorised by the current token and the password together. The answer must hold a new token,
// which the caller gets back with the address; if the relay names no address, the requested one is
// returned.
QCoro::Task<RelayAuth::Result<RelayAuth::ChangedEmail>> RelayAuth::changeEmail(QString token, QString newEmail,
                                                                               QString password) const
{
    const QJsonObject body{{QStringLiteral("new_email"), newEmail}, {QStringLiteral("password"), password}};
    const auto reply = co_await post(QStringLiteral("auth/change-email"), body, token);
    if (!reply)
        co_return passOn<ChangedEmail>(reply);
    const QJsonValue newToken = reply.value->value(QLatin1String("token"));
    if (!newToken.isString())
        co_return Result<ChangedEmail>::failed(badResponse());
    co_return Result<ChangedEmail>{ChangedEmail{newToken.toString(), stringOr(*reply.value, "email", newEmail)},
                                   std::nullopt};
}

QCoro::Task<RelayAuth::Result<QList<RelayAuth::HostInfo>>> RelayAuth::hosts(QString token) const
{
    const auto reply = co_await get(QStringLiteral("hosts"), token, MaxHostListBytes);
    if (!reply)
        co_return passOn<QList<HostInfo>>(reply);
    QList<HostInfo> list;
    const QJsonValue hosts = reply.value->value(QLatin1String("hosts"));
    const QJsonArray array = hosts.toArray();
    // The list is taken whole or not at all: one entry that is no object leaves it empty. The
    // isArray() test is needed because toArray() turns anything else into an empty array, for
    // which all_of is true. In these cases the call still succeeds, with no hosts.
    const bool allObjects
        = hosts.isArray() && std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isObject(); });
    if (allObjects) {
        for (const QJsonValue &entry : array) {
            const QJsonObject object = entry.toObject();
            list.append(HostInfo{stringOr(object, "host_id", {}), stringOr(object, "name", QStringLiteral("host")),
                                 stringOr(object, "workspace", QStringLiteral("~"))});
        }
    }
    co_return Result<QList<HostInfo>>{list, std::nullopt};
}

// Without a token the report goes out with no Authorization header. Version 1.2 and build 34 are
// sent as "1.2 (34)". An answer without "url" is still a success, with an empty string.
QCoro::Task<RelayAuth::Result<QString>> RelayAuth::submitBugReport(std::optional<QString> token, QString title,
                                                                   QString body) const
{
    const QJsonObject json{
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("build"), AppInfo::version() + QStringLiteral(" (") + AppInfo::build() + u')'}};
    const auto reply = co_await post(QStringLiteral("bug"), json, token);
    if (!reply)
        co_return passOn<QString>(reply);
    co_return Result<QString>{stringOr(*reply.value, "url", {}), std::nullopt};
}
