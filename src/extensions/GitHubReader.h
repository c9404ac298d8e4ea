#pragma once

#include "extensions/DirEntry.h"
#include "extensions/GitHubHosts.h"
#include "extensions/InstallError.h"
#include "project/RepoRef.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;

// Reads public GitHub repositories over the REST API (and the raw-content
// host for downloads without a token). Holds no state between calls; each
// operation sends its requests one after another on the thread it runs on.
//
// Everything placed into an address comes from outside (typed text,
// marketplace manifests, GitHub's own answers), so owner and repository must
// be GitHub names, and every path, branch or commit segment is
// percent-encoded and may not be "." or "..". The token travels only to the
// REST host, only over https or to loopback, and never follows a redirect to
// another origin.
class GitHubReader
{
public:
    static constexpr int TimeoutMs = 60000;
    // The largest file a download takes; a larger one is cut off.
    static constexpr qint64 DownloadCap = 2000000;
    // The largest REST answer read (a recursive tree of a big repository
    // fits); a longer one is cut off as it comes.
    static constexpr qint64 MaxAnswerBytes = 16 * 1024 * 1024;

    // `token` empty: no token.
    GitHubReader(QNetworkAccessManager &network, GitHubHosts hosts, QString token);

    const GitHubHosts &hosts() const { return m_hosts; }
    bool hasToken() const { return !m_token.isEmpty(); }

    static QNetworkRequest makeRequest(const QUrl &url, const QString &token);
    // Status of an HTTP answer to a REST request; none when it passes.
    // `rateLimitSpent`: the reply said so in its headers (no requests left, or
    // a time to retry after); a 403 without that is a refusal.
    static std::optional<InstallError> checkResponse(int status, const QByteArray &body, bool rateLimitSpent = false);
    // Letters, digits, ".", "-" and "_", and not "." or "..".
    static bool isGitHubName(const QString &name);
    // The path with every segment percent-encoded; none when a segment is "." or "..".
    static std::optional<QByteArray> encodedPath(const QString &path);

    QCoro::Task<Fetched<QString>> headCommit(RepoRef ref) const;
    QCoro::Task<Fetched<QList<DirEntry>>> fetchTree(RepoRef ref, QString commit) const;
    // A folder that does not exist lists as empty.
    QCoro::Task<Fetched<QList<DirEntry>>> listDirectory(RepoRef ref, QString path) const;
    QCoro::Task<Fetched<QString>> fetchText(RepoRef ref, QString path) const;
    QCoro::Task<Fetched<QByteArray>> fetchData(RepoRef ref, QString path, QString commit = {}) const;
    // The skill folders a plugin manifest under `prefix` names; empty on any failure.
    QCoro::Task<QStringList> pluginSkillPaths(RepoRef ref, QString prefix) const;

private:
    struct Answer
    {
        std::optional<InstallError> failure; // transport failure or cut-off download
        int status = 0;
        QByteArray body;
        bool rateLimitSpent = false;
    };

    // The REST address /repos/<owner>/<repo> followed by `tail` (already encoded).
    std::optional<QUrl> restUrl(const RepoRef &ref, const QByteArray &tail) const;
    std::optional<QUrl> rawUrl(const RepoRef &ref, const QString &commit, const QString &path) const;
    // The transport failure, else what checkResponse finds in the answer.
    static std::optional<InstallError> failureOf(const Answer &answer);
    // Sends a REST request (with the token when there is one). An answer
    // past `cap` fails with `tooLarge`.
    QCoro::Task<Answer> getRest(QUrl url, QByteArray accept = {}, qint64 cap = MaxAnswerBytes,
                                QString tooLarge = answerTooLarge()) const;
    QCoro::Task<Answer> send(QNetworkRequest request, qint64 cap, QString tooLarge) const;
    QCoro::Task<Fetched<QByteArray>> contents(RepoRef ref, QString path, qint64 cap = MaxAnswerBytes,
                                              QString tooLarge = answerTooLarge()) const;
    static QString answerTooLarge();
    static QString fileTooLarge();

    QNetworkAccessManager *m_network;
    GitHubHosts m_hosts;
    QString m_token;
};
