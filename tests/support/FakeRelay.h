#pragma once

#include "support/LocalHttpServer.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace vantle::test {

class FakeCompanion;

// The relay service on loopback, under an optional base path (say "/api"):
// "auth/login" and "auth/register" against accounts kept in memory, "hosts"
// listing the laptops added, and "cmd" forwarding an operation's envelope
// {host_id, op, args} to that laptop's FakeCompanion and wrapping its answer
// in {"result": …} (a laptop-side failure as {"result": {"error": …}}).
// Tokens carry the account id the way the real service's do. Every request
// is recorded.
class FakeRelay
{
public:
    struct Host
    {
        QString id;
        QString name;
        QString workspace;
        FakeCompanion *companion = nullptr;
    };

    explicit FakeRelay(QByteArray basePath = {});

    bool listen() { return m_server.listen(); }
    // The base URL the user types, with the base path.
    QUrl url() const;
    const QList<LocalHttpServer::Request> &requests() const { return m_server.requests(); }
    // The paths requested, without the base path.
    QList<QByteArray> paths() const;

    void addAccount(const QString &email, const QString &password) { m_accounts.insert(email, password); }
    bool hasAccount(const QString &email) const { return m_accounts.contains(email); }
    void addHost(const Host &host) { m_hosts.append(host); }
    void clearHosts() { m_hosts.clear(); }
    // Answers `path` (without the base path) with `reply` while set.
    void setOverride(const QByteArray &path, const LocalHttpServer::Reply &reply) { m_overrides.insert(path, reply); }
    void clearOverrides() { m_overrides.clear(); }

    // The session token for an account: base64url JSON with its "aid", then a signature piece.
    static QString tokenFor(const QString &email);
    static QString accountIdFor(const QString &email);

private:
    LocalHttpServer::Reply answer(const LocalHttpServer::Request &request);
    LocalHttpServer::Reply signIn(const QJsonObject &body, bool registering);
    LocalHttpServer::Reply forward(const QJsonObject &envelope);
    bool authorized(const LocalHttpServer::Request &request) const;

    QByteArray m_basePath;
    QMap<QString, QString> m_accounts;
    QList<Host> m_hosts;
    QMap<QByteArray, LocalHttpServer::Reply> m_overrides;
    LocalHttpServer m_server;
};

} // namespace vantle::test
