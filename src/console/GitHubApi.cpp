/*
 * Builds authenticated JSON POSTs to the GitHub REST API and turns each outcome into plain values.
 * The two coroutines prepare a body and path, hand them to one shared sender, and accept only
 * status 201 with the expected link in the answer. A failure found by the sender passes through
 * unchanged, while any other answer becomes text built from its status and body. The blocking
 * variants run the same coroutines in a task with its own network manager and wait for the result.
 */
#include "console/GitHubApi.h"

#include "config/SettingsStore.h"
#include "core/ReplySizeCap.h"
#include "secrets/SecretTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroSignal>

#include <memory>

namespace {

// Runs one request on a worker thread with a network manager of its own and
// waits for it there, so the calling thread's queued work does not run early.
template<typename Result, typename Make>
Result waitOnWorker(Make make)
{
    // The network manager is created inside the task because it belongs to the thread that
    // constructs it. waitFor() runs an event loop there until the coroutine ends, and result()
    // then holds the caller until the value is ready.
    return QtConcurrent::run([make] {
               QNetworkAccessManager network;
               return QCoro::waitFor(make(network));
           })
        .result();
}

} // namespace

GitHubApi::GitHubApi(QString baseAddress)
    : m_base(std::move(baseAddress))
{
}

bool GitHubApi::isGitHubName(const QString &name)
{
    // A slash does not match, so a name such as "a/b" cannot add a segment to the request path.
    // The two dot names do match the pattern, which is why they are compared separately.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return name != u"." && name != u".." && allowed.match(name).hasMatch();
}

QString GitHubApi::errorText(int status, const QByteArray &body)
{
    // A body that is not a JSON object leaves an empty object, so every lookup below falls back:
    // status 502 with an HTML page gives "HTTP 502 (HTTP 502)". Status 422 with message
    // "Validation Failed" and a first error "No commits" gives "Validation Failed — No commits
    // (HTTP 422)".
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    const QString code = QString::number(status);
    const QJsonValue message = object.value(QStringLiteral("message"));
    QString text = message.isString() ? message.toString() : QStringLiteral("HTTP ") + code;
    const QJsonArray errors = object.value(QStringLiteral("errors")).toArray();
    if (!errors.isEmpty()) {
        const QJsonValue first = errors.first().toObject().value(QStringLiteral("message"));
        if (first.isString())
            text += QStringLiteral(" — ") + first.toString();
    }
    return text + QStringLiteral(" (HTTP ") + code + u')';
}

QCoro::Task<GitHubApi::Response> GitHubApi::post(QNetworkAccessManager &network, QString path, QJsonObject body,
                                                 QString token) const
{
    Response response;
    // Strict parsing marks a malformed address invalid instead of repairing it. The host is tested
    // too, since a URL can be valid without one. Both this test and the next come before the token
    // is put into a request.
    const QUrl url(m_base + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        response.failure = QString::fromLatin1(BadAddress);
        co_return response;
    }
    if (!SecretTransport::mayCarrySecret(url)) {
        response.failure = QStringLiteral("The GitHub token is sent only over https or to this computer.");
        co_return response;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("User-Agent", "VantleAgent");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setTransferTimeout(TimeoutMs);
    // A redirect to another host would carry the token along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    // The deleter defers deletion because this coroutine can resume from inside the reply's own
    // finished signal, where destroying the sender at once would be unsafe.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)),
        [](QNetworkReply *r) { r->deleteLater(); });
    ReplySizeCap::apply(reply.get(), MaxAnswerBytes);
    // A reply that has already finished will not signal again, so awaiting it would never resume.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    // Tested before the status, because a valid status can arrive with the headers even when the
    // body is then cut off.
    if (ReplySizeCap::wasExceeded(reply.get())) {
        response.failure = ReplySizeCap::exceededText(QStringLiteral("GitHub's answer"), MaxAnswerBytes);
        co_return response;
    }

    // Without a status no HTTP answer came, so the reply's own error text is all there is. A
    // refusal such as 404 does have one and goes on, letting the caller read GitHub's explanation
    // from the body.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        response.failure = QStringLiteral("Network error: ") + reply->errorString();
        co_return response;
    }
    response.status = status.toInt();
    response.body = ReplySizeCap::body(reply.get());
    // The raw body is kept for errorText(). A body that is no object leaves response.object empty,
    // so the callers' link lookups fail and lead to their error path.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (document.isObject())
        response.object = document.object();
    co_return response;
}

QCoro::Task<GitHubApi::CreatedRepo> GitHubApi::createRepo(QNetworkAccessManager &network, QString name, bool isPrivate,
                                                          QString token) const
{
    const QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("private"), isPrivate}};
    const Response response = co_await post(network, QStringLiteral("/user/repos"), body, token);
    if (response.failure)
        co_return CreatedRepo{std::nullopt, std::nullopt, response.failure};
    // The clone address is required for success, but a missing web link below only leaves htmlURL
    // empty, as the repository exists by then.
    const QJsonValue clone = response.object.value(QStringLiteral("clone_url"));
    if (response.status != 201 || !clone.isString())
        co_return CreatedRepo{std::nullopt, std::nullopt, errorText(response.status, response.body)};
    const QJsonValue html = response.object.value(QStringLiteral("html_url"));
    co_return CreatedRepo{clone.toString(), html.isString() ? std::optional(html.toString()) : std::nullopt,
                          std::nullopt};
}

QCoro::Task<GitHubApi::OpenedPullRequest> GitHubApi::openPullRequest(QNetworkAccessManager &network, QString owner,
                                                                     QString repo, QString token, QString head,
                                                                     QString base, QString title, QString body) const
{
    // Checked before the path is put together, so a name that fails causes no request at all.
    if (!isGitHubName(owner) || !isGitHubName(repo))
        co_return OpenedPullRequest{std::nullopt, QString::fromLatin1(BadAddress)};
    const QJsonObject json{{QStringLiteral("title"), title},
                           {QStringLiteral("head"), head},
                           {QStringLiteral("base"), base},
                           {QStringLiteral("body"), body}};
    const Response response = co_await post(
        network, QStringLiteral("/repos/") + owner + u'/' + repo + QStringLiteral("/pulls"), json, token);
    if (response.failure)
        co_return OpenedPullRequest{std::nullopt, response.failure};
    const QJsonValue url = response.object.value(QStringLiteral("html_url"));
    if (response.status != 201 || !url.isString())
        co_return OpenedPullRequest{std::nullopt, errorText(response.status, response.body)};
    co_return OpenedPullRequest{url.toString(), std::nullopt};
}

GitHubApi::CreatedRepo GitHubApi::createRepoBlocking(const QString &name, bool isPrivate, const QString &token) const
{
    // The task gets copies of this object and of the arguments. The copy lives in the callable,
    // which outlasts the coroutine that uses it through its this pointer.
    const GitHubApi api = *this;
    return waitOnWorker<CreatedRepo>([api, name, isPrivate, token](QNetworkAccessManager &network) {
        return api.createRepo(network, name, isPrivate, token);
    });
}

GitHubApi::OpenedPullRequest GitHubApi::openPullRequestBlocking(const QString &owner, const QString &repo,
                                                                const QString &token, const QString &head,
                                                                const QString &base, const QString &title,
                                                                const QString &body) const
{
    const GitHubApi api = *this;
    return waitOnWorker<OpenedPullRequest>(
        [api, owner, repo, token, head, base, title, body](QNetworkAccessManager &network) {
            return api.openPullRequest(network, owner, repo, token, head, base, title, body);
        });
}
