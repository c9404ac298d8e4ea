/*
 * Fetches model details by repository id and sorts each outcome into a cache or an error table. A
 * fetch marks its repository as loading, builds the address from the configured base, reads the
 * token only if that address may receive it, and sends the request; finish() then records the
 * result and clears the mark. The fetch is a coroutine that suspends for the token and for the
 * reply, so it checks after each wait that the client still exists.
 */
#include "ondevice/HuggingFaceClient.h"

#include "config/Provider.h"
#include "config/SettingsStore.h"
#include "core/ReplySizeCap.h"
#include "config/SettingsTable.h"
#include "secrets/SecretTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <memory>

namespace {

// A model's information is a few kilobytes; an answer past this is not one.
constexpr qint64 MaxInfoBytes = 4 * 1024 * 1024;

} // namespace

HuggingFaceClient::HuggingFaceClient(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

QUrl HuggingFaceClient::baseURL()
{
    const QString stored = SettingsTable::huggingFaceBase.value().trimmed();
    QUrl url(stored);
    // An empty or unusable setting, or one without a host such as a bare path, falls back to the
    // default base.
    if (!url.isValid() || url.host().isEmpty())
        url = QUrl(QLatin1String(DefaultBase));
    return url;
}

QString HuggingFaceClient::webHost()
{
    return baseURL().host();
}

std::optional<QString> HuggingFaceClient::repoID(const QUrl &url)
{
    const QString host = url.host();
    if (host.isEmpty() || !host.contains(webHost()))
        return std::nullopt;
    const QStringList pieces = url.path().split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    // Later parts are dropped: "/owner/repo/resolve/main/m.gguf" gives "owner/repo".
    return pieces.at(0) + u'/' + pieces.at(1);
}

std::optional<QString> HuggingFaceClient::token()
{
    const std::optional<QString> stored = storedAPIKey(Provider::edge);
    if (!stored)
        return std::nullopt;
    const QString trimmed = stored->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool HuggingFaceClient::tokenMayGoTo(const QUrl &url)
{
    const QString host = url.host().toLower();
    const QString huggingFace = webHost().toLower();
    if (host.isEmpty() || huggingFace.isEmpty())
        return false;
    // The leading dot makes the suffix match a whole label: for host "a.b", "x.a.b" passes and
    // "xa.b" does not.
    const bool onHost = host == huggingFace || host.endsWith(u'.' + huggingFace);
    return onHost && SecretTransport::mayCarrySecret(url);
}

QCoro::Task<> HuggingFaceClient::fetchModelInfo(QString repo)
{
    // The mark is set before the first suspension, so a second call for the same repository
    // returns here instead of sending another request. A failed repository is in neither set and
    // may be tried again.
    if (m_cache.contains(repo) || m_loadingRepos.contains(repo))
        co_return;
    m_loadingRepos.insert(repo);
    emit loadingReposChanged();
    // A retry drops the previous failure at once, so an old message is not shown beside a running
    // fetch.
    if (m_errors.remove(repo))
        emit errorsChanged();

    QString base = baseURL().toString();
    // A stored base may end in slashes; without this the joined path would start with a double
    // one.
    while (base.endsWith(u'/'))
        base.chop(1);
    const QUrl url(base + u"/api/models/"_qs + repo, QUrl::StrictMode);
    if (!url.isValid() || repo.isEmpty()) {
        finish(repo, std::nullopt, QStringLiteral("Invalid repo string."));
        co_return;
    }

    // The token is read off the window's thread.
    const QPointer<HuggingFaceClient> self(this);
    std::optional<QString> key;
    if (tokenMayGoTo(url)) {
        key = co_await QtConcurrent::run(&HuggingFaceClient::token);
        // The client may have been destroyed during the wait, so no member may be touched before
        // this test.
        if (!self)
            co_return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(RequestTimeoutMs);
    if (key) {
        request.setRawHeader("Authorization", "Bearer " + key->toUtf8());
        // A redirect to another host would carry the token along.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    ReplySizeCap::apply(reply.get(), MaxInfoBytes);
    // A reply that has already finished will not signal again, and waiting for it would never end.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    if (!self)
        co_return;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply that broke off after its status line failed as a transfer.
    const bool transferFailed
        = reply->error() != QNetworkReply::NoError && (!status.isValid() || status.toInt() == 200);
    // Tested first, so an over-long answer gets its own message whatever error the reply also
    // carries.
    if (ReplySizeCap::wasExceeded(reply.get())) {
        finish(repo, std::nullopt,
               QStringLiteral("Hugging Face's answer is larger than %1 MB.").arg(MaxInfoBytes / (1024 * 1024)));
    } else if (transferFailed) {
        finish(repo, std::nullopt, reply->errorString());
    } else if (status.toInt() == 200) {
        auto decoded = decodeHuggingFaceModelInfo(ReplySizeCap::body(reply.get()));
        if (auto *info = std::get_if<ModelInfo>(&decoded))
            finish(repo, *info, {});
        else
            finish(repo, std::nullopt, std::get<QString>(decoded));
    } else {
        // Reached with a status other than 200, such as 404, or with neither a status nor an
        // error, which is reported as -1.
        const int code = status.isValid() ? status.toInt() : -1;
        finish(repo, std::nullopt,
               QStringLiteral("Hugging Face responded with status ") + QString::number(code) + u'.');
    }
}

void HuggingFaceClient::finish(const QString &repo, std::optional<ModelInfo> info, const QString &error)
{
    if (info) {
        m_cache.insert(repo, *info);
        emit cacheChanged();
    } else {
        m_errors.insert(repo, error);
        emit errorsChanged();
    }
    // The mark goes last, so whoever reacts to loadingReposChanged() already finds the result in
    // the cache or the errors.
    m_loadingRepos.remove(repo);
    emit loadingReposChanged();
}
