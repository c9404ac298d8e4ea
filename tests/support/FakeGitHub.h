#pragma once

#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace vantle::test {

// Public GitHub repositories served from memory on a loopback port: the
// REST API (repository, commit, recursive tree, contents listings and files)
// under "/", the raw-content host under "/raw". Anything unknown answers 404;
// a route set on server() answers before the fixtures (403, 500, ...).
class FakeGitHub
{
public:
    static constexpr auto Sha = "0123456789abcdef0123456789abcdef01234567";

    FakeGitHub();
    bool listen() { return m_server.listen(); }
    LocalHttpServer &server() { return m_server; }
    QString apiBase() const { return m_server.url().toString(); }
    QString rawBase() const { return m_server.url().toString() + QStringLiteral("/raw"); }

    void addRepo(const QString &owner, const QString &repo, const QString &branch = QStringLiteral("main"),
                 const QString &sha = QString::fromLatin1(Sha));
    // A file of the repository; `reportedSize` stands in the listings and the
    // tree instead of the real size (for the size limits).
    void addFile(const QString &owner, const QString &repo, const QString &path, const QByteArray &bytes,
                 std::optional<qint64> reportedSize = std::nullopt);
    // The requests whose path starts with `prefix`.
    int requestCount(const QByteArray &prefix) const;

private:
    struct File
    {
        QByteArray bytes;
        qint64 size = 0;
    };
    struct Repo
    {
        QString branch;
        QString sha;
        QMap<QString, File> files; // path -> file, sorted like a listing
    };

    LocalHttpServer::Reply answer(const LocalHttpServer::Request &request) const;
    LocalHttpServer::Reply listing(const Repo &repo, const QString &folder) const;

    LocalHttpServer m_server;
    QMap<QString, Repo> m_repos; // "owner/repo"
};

} // namespace vantle::test
