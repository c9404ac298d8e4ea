/*
 * Answers relay requests from accounts, hosts and overrides kept in memory. Each request goes
 * through answer(), which strips the base path, tries the overrides, then sign-in, and asks for a
 * valid bearer token before it lists hosts or forwards a command. Tokens are computed from the
 * email rather than stored, so signIn() and authorized() agree simply by both calling tokenFor().
 */
#include "support/FakeRelay.h"

#include "support/FakeCompanion.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vantle::test {
namespace {

LocalHttpServer::Reply relayJson(const QJsonObject &object, int status = 200)
{
    return LocalHttpServer::Reply{status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

LocalHttpServer::Reply relayError(int status, const QString &message)
{
    return relayJson({{u"error"_qs, message}}, status);
}

} // namespace

FakeRelay::FakeRelay(QByteArray basePath)
    : m_basePath(std::move(basePath))
{
    m_server.setResponder([this](const LocalHttpServer::Request &request) { return answer(request); });
}

QUrl FakeRelay::url() const
{
    QUrl base = m_server.url();
    base.setPath(QString::fromUtf8(m_basePath));
    return base;
}

QList<QByteArray> FakeRelay::paths() const
{
    QList<QByteArray> paths;
    // With base path "/api", "/api/hosts" becomes "/hosts"; a request outside the base path is
    // listed unchanged.
    for (const LocalHttpServer::Request &request : m_server.requests())
        paths.append(request.path.startsWith(m_basePath) ? request.path.mid(m_basePath.size()) : request.path);
    return paths;
}

QString FakeRelay::accountIdFor(const QString &email)
{
    return u"acct-"_qs + email.section(u'@', 0, 0);
}

QString FakeRelay::tokenFor(const QString &email)
{
    const QByteArray claims
        = QJsonDocument(QJsonObject{{u"aid"_qs, accountIdFor(email)}}).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
           + u".fake-signature"_qs;
}

bool FakeRelay::authorized(const LocalHttpServer::Request &request) const
{
    const QByteArray header = request.headers.value("authorization");
    // There is no session state: a token is accepted as long as a known account yields it, even if
    // that account never signed in here.
    for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it) {
        if (header == "Bearer " + tokenFor(it.key()).toUtf8())
            return true;
    }
    return false;
}

LocalHttpServer::Reply FakeRelay::answer(const LocalHttpServer::Request &request)
{
    if (!request.path.startsWith(m_basePath))
        return relayError(404, u"not found"_qs);
    const QByteArray path = request.path.mid(m_basePath.size());
    // Overrides match on the path alone, before the method and token are looked at, so a test can
    // replace sign-in answers as well.
    if (m_overrides.contains(path))
        return m_overrides.value(path);
    // A body that is not a JSON object becomes an empty one, and its fields then read as empty
    // strings.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (path == "/auth/login" && request.method == "POST")
        return signIn(body, false);
    if (path == "/auth/register" && request.method == "POST")
        return signIn(body, true);
    if (!authorized(request))
        return relayError(401, u"invalid token"_qs);
    if (path == "/hosts" && request.method == "GET") {
        QJsonArray hosts;
        for (const Host &host : m_hosts)
            hosts.append(
                QJsonObject{{u"host_id"_qs, host.id}, {u"name"_qs, host.name}, {u"workspace"_qs, host.workspace}});
        return relayJson({{u"hosts"_qs, hosts}});
    }
    if (path == "/cmd" && request.method == "POST")
        return forward(body);
    return relayError(404, u"not found"_qs);
}

LocalHttpServer::Reply FakeRelay::signIn(const QJsonObject &body, bool registering)
{
    const QString email = body.value(u"email").toString();
    const QString password = body.value(u"password").toString();
    if (registering) {
        // A taken email answers 409 even if the password is also too short. The length rule
        // applies only here: seven characters get 400, eight pass, and addAccount() does not
        // check.
        if (m_accounts.contains(email))
            return relayError(409, u"account exists"_qs);
        if (password.size() < 8)
            return relayError(400, u"password too short"_qs);
        m_accounts.insert(email, password);
    } else if (!m_accounts.contains(email)) {
        return relayError(404, u"no such account"_qs);
    } else if (m_accounts.value(email) != password) {
        return relayError(401, u"invalid credentials"_qs);
    }
    return relayJson({{u"token"_qs, tokenFor(email)}});
}

LocalHttpServer::Reply FakeRelay::forward(const QJsonObject &envelope)
{
    const QString hostId = envelope.value(u"host_id").toString();
    for (const Host &host : m_hosts) {
        // A host without a companion is treated like an unknown id, and both end in "host
        // offline".
        if (host.id != hostId || !host.companion)
            continue;
        const LocalHttpServer::Reply laptop
            = host.companion->answerForRelay(envelope.value(u"op").toString(), envelope.value(u"args").toObject());
        // Only the laptop's body is passed on, not its status, so a laptop-side failure still
        // reaches the client as 200 with the error inside "result".
        const QJsonObject answer = QJsonDocument::fromJson(laptop.body).object();
        return relayJson({{u"result"_qs, answer}});
    }
    return relayError(404, u"host offline"_qs);
}

} // namespace vantle::test
