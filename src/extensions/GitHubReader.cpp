#include "extensions/GitHubReader.h"

#include "config/SettingsStore.h"
#include "core/ReplySizeCap.h"
#include "core/TextTrim.h"
#include "secrets/SecretTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>

#include <QCoro/QCoroSignal>

#include <memory>

namespace {

constexpr auto UserAgent = "VantleAgent";

QString utf8OrEmpty(const QByteArray &bytes)
{
    // Stateless: a sequence cut off at the end is an error too, not left pending.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

QString withoutTrailingSlashes(QString base)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

// The decoded file of a contents-API object ("encoding": "base64"); none for
// any other body, which then stands as it is.
std::optional<QByteArray> decodedContents(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue content = object.value(QStringLiteral("content"));
    if (!content.isString() || object.value(QStringLiteral("encoding")).toString() != u"base64")
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(content.toString().remove(u'\n').toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<DirEntry> treeEntry(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value(QStringLiteral("path"));
    if (!path.isString() || object.value(QStringLiteral("type")).toString() != u"blob"
        || !object.value(QStringLiteral("type")).isString())
        return std::nullopt;
    const QJsonValue size = object.value(QStringLiteral("size"));
    return DirEntry{path.toString(), size.isDouble() ? size.toInteger() : 0, false};
}

std::optional<DirEntry> listingEntry(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QString type = object.value(QStringLiteral("type")).toString();
    if (!path.isString() || (type != u"file" && type != u"dir"))
        return std::nullopt;
    const QJsonValue size = object.value(QStringLiteral("size"));
    return DirEntry{path.toString(), size.isDouble() ? size.toInteger() : 0, type == u"dir"};
}

} // namespace

GitHubReader::GitHubReader(QNetworkAccessManager &network, GitHubHosts hosts, QString token)
    : m_network(&network)
    , m_hosts(std::move(hosts))
    , m_token(std::move(token))
{
}

QNetworkRequest GitHubReader::makeRequest(const QUrl &url, const QString &token)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("User-Agent", UserAgent);
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // A redirect to another origin would carry the token along.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    }
    return request;
}

std::optional<InstallError> GitHubReader::checkResponse(int status, const QByteArray &body, bool rateLimitSpent)
{
    if (status == 429 || (status == 403 && rateLimitSpent))
        return InstallError::rateLimited();
    if (status == 404)
        return InstallError::notFound();
    if (status >= 200 && status <= 299)
        return std::nullopt;
    const QJsonValue message = QJsonDocument::fromJson(body).object().value(QStringLiteral("message"));
    return InstallError::network(message.isString() ? message.toString()
                                                    : QStringLiteral("HTTP ") + QString::number(status));
}

bool GitHubReader::isGitHubName(const QString &name)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return name != u"." && name != u".." && allowed.match(name).hasMatch();
}

std::optional<QByteArray> GitHubReader::encodedPath(const QString &path)
{
    QByteArrayList segments;
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"." || segment == u"..")
            return std::nullopt;
        segments.append(QUrl::toPercentEncoding(segment));
    }
    return segments.join('/');
}

std::optional<QUrl> GitHubReader::restUrl(const RepoRef &ref, const QByteArray &tail) const
{
    if (!isGitHubName(ref.owner) || !isGitHubName(ref.repo))
        return std::nullopt;
    const QByteArray text = withoutTrailingSlashes(m_hosts.apiBase).toUtf8() + "/repos/" + ref.owner.toUtf8() + '/'
                            + ref.repo.toUtf8() + tail;
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> GitHubReader::rawUrl(const RepoRef &ref, const QString &commit, const QString &path) const
{
    const auto encodedCommit = encodedPath(commit);
    const auto encodedFile = encodedPath(path);
    if (!encodedCommit || !encodedFile || encodedCommit->isEmpty() || !isGitHubName(ref.owner)
        || !isGitHubName(ref.repo))
        return std::nullopt;
    const QByteArray text = withoutTrailingSlashes(m_hosts.rawBase).toUtf8() + '/' + ref.owner.toUtf8() + '/'
                            + ref.repo.toUtf8() + '/' + *encodedCommit + '/' + *encodedFile;
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString GitHubReader::answerTooLarge()
{
    return ReplySizeCap::exceededText(QStringLiteral("GitHub's answer"), MaxAnswerBytes);
}

QString GitHubReader::fileTooLarge()
{
    return QStringLiteral("the file is larger than %1 bytes.").arg(DownloadCap);
}

QCoro::Task<GitHubReader::Answer> GitHubReader::getRest(QUrl url, QByteArray accept, qint64 cap,
                                                        QString tooLarge) const
{
    if (hasToken() && !SecretTransport::mayCarrySecret(url))
        co_return Answer{InstallError::network(QStringLiteral("the GitHub token is sent only over https or to this "
                                                              "computer; check the GitHub API address in Settings.")),
                         0,
                         {}};
    QNetworkRequest request = makeRequest(url, m_token);
    if (!accept.isEmpty())
        request.setRawHeader("Accept", accept);
    co_return co_await send(request, cap, tooLarge);
}

QCoro::Task<GitHubReader::Answer> GitHubReader::send(QNetworkRequest request, qint64 cap, QString tooLarge) const
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    ReplySizeCap::apply(reply.get(), cap);
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!ReplySizeCap::wasExceeded(reply.get()) && status.isValid())
        answer.body = ReplySizeCap::body(reply.get());
    if (ReplySizeCap::wasExceeded(reply.get()) || answer.body.size() > cap) {
        answer.failure = InstallError::network(tooLarge);
        co_return answer;
    }
    if (!status.isValid()) {
        answer.failure = InstallError::network(reply->errorString());
        co_return answer;
    }
    answer.status = status.toInt();
    // GitHub marks a spent limit with no requests left or, for its secondary
    // limits, a time to retry after.
    answer.rateLimitSpent = reply->rawHeader("x-ratelimit-remaining") == "0" || reply->hasRawHeader("retry-after");
    co_return answer;
}

std::optional<InstallError> GitHubReader::failureOf(const Answer &answer)
{
    if (answer.failure)
        return answer.failure;
    return checkResponse(answer.status, answer.body, answer.rateLimitSpent);
}

QCoro::Task<Fetched<QString>> GitHubReader::headCommit(RepoRef ref) const
{
    const auto repoUrl = restUrl(ref, {});
    if (!repoUrl)
        co_return Fetched<QString>::failed(InstallError::badRepo());
    const Answer repo = co_await getRest(*repoUrl);
    if (const auto error = failureOf(repo))
        co_return Fetched<QString>::failed(*error);
    const QJsonValue branch = QJsonDocument::fromJson(repo.body).object().value(QStringLiteral("default_branch"));
    if (!branch.isString())
        co_return Fetched<QString>::failed(InstallError::notFound());
    const auto encodedBranch = encodedPath(branch.toString());
    const auto commitUrl
        = encodedBranch && !encodedBranch->isEmpty() ? restUrl(ref, "/commits/" + *encodedBranch) : std::nullopt;
    if (!commitUrl)
        co_return Fetched<QString>::failed(InstallError::badRepo());
    const Answer commit = co_await getRest(*commitUrl);
    if (const auto error = failureOf(commit))
        co_return Fetched<QString>::failed(*error);
    const QJsonValue sha = QJsonDocument::fromJson(commit.body).object().value(QStringLiteral("sha"));
    co_return Fetched<QString>{sha.isString() ? sha.toString() : branch.toString(), std::nullopt};
}

QCoro::Task<Fetched<QList<DirEntry>>> GitHubReader::fetchTree(RepoRef ref, QString commit) const
{
    using Result = Fetched<QList<DirEntry>>;
    const auto encodedCommit = encodedPath(commit);
    const auto url = encodedCommit && !encodedCommit->isEmpty()
                         ? restUrl(ref, "/git/trees/" + *encodedCommit + "?recursive=1")
                         : std::nullopt;
    if (!url)
        co_return Result::failed(InstallError::badRepo());
    const Answer answer = co_await getRest(*url);
    if (const auto error = failureOf(answer))
        co_return Result::failed(*error);
    Result result;
    const QJsonValue tree = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("tree"));
    for (const QJsonValue &value : tree.toArray()) {
        if (!value.isObject())
            co_return Result{};
        if (const auto entry = treeEntry(value))
            result.value.append(*entry);
    }
    co_return result;
}

QCoro::Task<Fetched<QList<DirEntry>>> GitHubReader::listDirectory(RepoRef ref, QString path) const
{
    using Result = Fetched<QList<DirEntry>>;
    const auto encoded = encodedPath(path);
    const auto url = encoded ? restUrl(ref, "/contents/" + *encoded) : std::nullopt;
    if (!url)
        co_return Result::failed(InstallError::badRepo());
    const Answer answer = co_await getRest(*url);
    if (!answer.failure && answer.status == 404)
        co_return Result{};
    if (const auto error = failureOf(answer))
        co_return Result::failed(*error);
    Result result;
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject())
            co_return Result{};
        if (const auto entry = listingEntry(value))
            result.value.append(*entry);
    }
    co_return result;
}

QCoro::Task<Fetched<QByteArray>> GitHubReader::contents(RepoRef ref, QString path, qint64 cap,
                                                        QString tooLarge) const
{
    using Result = Fetched<QByteArray>;
    const auto encoded = encodedPath(path);
    const auto url = encoded ? restUrl(ref, "/contents/" + *encoded) : std::nullopt;
    if (!url)
        co_return Result::failed(InstallError::badRepo());
    const Answer answer = co_await getRest(*url, "application/vnd.github.raw+json", cap, tooLarge);
    if (const auto error = failureOf(answer))
        co_return Result::failed(*error);
    co_return Result{decodedContents(answer.body).value_or(answer.body), std::nullopt};
}

QCoro::Task<Fetched<QString>> GitHubReader::fetchText(RepoRef ref, QString path) const
{
    const Fetched<QByteArray> bytes = co_await contents(ref, path);
    if (!bytes.ok())
        co_return Fetched<QString>::failed(*bytes.error);
    co_return Fetched<QString>{utf8OrEmpty(bytes.value), std::nullopt};
}

QCoro::Task<Fetched<QByteArray>> GitHubReader::fetchData(RepoRef ref, QString path, QString commit) const
{
    using Result = Fetched<QByteArray>;
    if (!encodedPath(path))
        co_return Result::failed(InstallError::badRepo());
    // Without a token the raw host spares the API's rate limit; it never gets the token.
    if (!hasToken() && !commit.isEmpty()) {
        if (const auto url = rawUrl(ref, commit, path)) {
            QNetworkRequest request(*url);
            request.setTransferTimeout(TimeoutMs);
            request.setRawHeader("User-Agent", UserAgent);
            const Answer answer = co_await send(request, DownloadCap, fileTooLarge());
            if (answer.failure)
                co_return Result::failed(*answer.failure);
            if (answer.status == 200)
                co_return Result{answer.body, std::nullopt};
        }
    }
    // A base64 answer is a third longer than the file it carries.
    const Result viaApi = co_await contents(ref, path, DownloadCap / 3 * 4 + 4096, fileTooLarge());
    if (viaApi.ok() && viaApi.value.size() > DownloadCap)
        co_return Result::failed(InstallError::network(fileTooLarge()));
    co_return viaApi;
}

QCoro::Task<QStringList> GitHubReader::pluginSkillPaths(RepoRef ref, QString prefix) const
{
    const Fetched<QString> text = co_await fetchText(ref, prefix + QStringLiteral(".claude-plugin/plugin.json"));
    if (!text.ok())
        co_return QStringList{};
    const QJsonValue skills = QJsonDocument::fromJson(text.value.toUtf8()).object().value(QStringLiteral("skills"));
    QStringList entries;
    if (skills.isString()) {
        entries.append(skills.toString());
    } else if (skills.isArray()) {
        for (const QJsonValue &value : skills.toArray()) {
            if (!value.isString())
                co_return QStringList{};
            entries.append(value.toString());
        }
    }
    QStringList paths;
    for (const QString &entry : entries) {
        const QString path = prefix + TextTrim::trimmedOf(entry, u"./");
        if (!path.isEmpty())
            paths.append(path);
    }
    co_return paths;
}
