#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;

// The two GitHub REST requests the console makes: creating a repository for
// the token's user and opening a pull request. Each is one authenticated POST
// with a JSON body; every outcome comes back as values with an error text.
//
// The token goes only to an https base address or to plain http on this
// computer, redirects stay on the same origin, and it is never logged.
class GitHubApi
{
public:
    static constexpr auto DefaultBase = "https://api.github.com";
    static constexpr auto BadAddress = "Bad API URL.";
    static constexpr int TimeoutMs = 60000;
    // The largest answer read; a longer one is cut off as it comes.
    static constexpr qint64 MaxAnswerBytes = 1024 * 1024;

    struct CreatedRepo
    {
        std::optional<QString> cloneURL;
        std::optional<QString> htmlURL;
        std::optional<QString> error;
    };
    struct OpenedPullRequest
    {
        std::optional<QString> url;
        std::optional<QString> error;
    };

    explicit GitHubApi(QString baseAddress = QString::fromLatin1(DefaultBase));

    QCoro::Task<CreatedRepo> createRepo(QNetworkAccessManager &network, QString name, bool isPrivate,
                                        QString token) const;
    QCoro::Task<OpenedPullRequest> openPullRequest(QNetworkAccessManager &network, QString owner, QString repo,
                                                   QString token, QString head, QString base, QString title,
                                                   QString body) const;

    // The same, blocking the calling thread (the console's); the request runs
    // on a worker thread of its own, so nothing else of the caller's runs
    // meanwhile.
    CreatedRepo createRepoBlocking(const QString &name, bool isPrivate, const QString &token) const;
    OpenedPullRequest openPullRequestBlocking(const QString &owner, const QString &repo, const QString &token,
                                              const QString &head, const QString &base, const QString &title,
                                              const QString &body) const;

    // A GitHub owner or repository name: letters, digits, "-", "_" and ".",
    // not "." or "..". Names from a project's git remote go into an
    // authenticated path only when they pass.
    static bool isGitHubName(const QString &name);
    // The error text of a refused request: the body's "message" (else
    // "HTTP " + status), " — " and the first error's message when there is
    // one, then " (HTTP " + status + ")".
    static QString errorText(int status, const QByteArray &body);

private:
    struct Response
    {
        int status = 0;
        QByteArray body;
        QJsonObject object;
        std::optional<QString> failure; // transport failure or refused address
    };
    QCoro::Task<Response> post(QNetworkAccessManager &network, QString path, QJsonObject body, QString token) const;

    QString m_base;
};
