#include "support/FakeGitHub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

namespace vantle::test {

namespace {

LocalHttpServer::Reply json(const QJsonDocument &document)
{
    return {200, document.toJson(QJsonDocument::Compact)};
}

LocalHttpServer::Reply notFound()
{
    return {404, R"({"message":"Not Found"})"};
}

} // namespace

FakeGitHub::FakeGitHub()
{
    m_server.setResponder([this](const LocalHttpServer::Request &request) { return answer(request); });
}

void FakeGitHub::addRepo(const QString &owner, const QString &repo, const QString &branch, const QString &sha)
{
    m_repos.insert(owner + u'/' + repo, Repo{branch, sha, {}});
}

void FakeGitHub::addFile(const QString &owner, const QString &repo, const QString &path, const QByteArray &bytes,
                         std::optional<qint64> reportedSize)
{
    m_repos[owner + u'/' + repo].files.insert(path, File{bytes, reportedSize.value_or(bytes.size())});
}

int FakeGitHub::requestCount(const QByteArray &prefix) const
{
    int count = 0;
    for (const LocalHttpServer::Request &request : m_server.requests())
        count += request.path.startsWith(prefix) ? 1 : 0;
    return count;
}

LocalHttpServer::Reply FakeGitHub::listing(const Repo &repo, const QString &folder) const
{
    const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
    QJsonArray entries;
    QSet<QString> folders;
    for (auto file = repo.files.constBegin(); file != repo.files.constEnd(); ++file) {
        if (!file.key().startsWith(prefix))
            continue;
        const QString rest = file.key().mid(prefix.size());
        const qsizetype slash = rest.indexOf(u'/');
        if (slash < 0) {
            entries.append(QJsonObject{{u"path"_qs, file.key()}, {u"type"_qs, u"file"_qs}, {u"size"_qs, file->size}});
        } else if (!folders.contains(rest.left(slash))) {
            folders.insert(rest.left(slash));
            entries.append(QJsonObject{{u"path"_qs, prefix + rest.left(slash)}, {u"type"_qs, u"dir"_qs}});
        }
    }
    if (entries.isEmpty())
        return notFound();
    return json(QJsonDocument(entries));
}

LocalHttpServer::Reply FakeGitHub::answer(const LocalHttpServer::Request &request) const
{
    const QString path = QUrl::fromPercentEncoding(request.path);
    QStringList parts = path.split(u'/');
    // Raw host: /raw/<owner>/<repo>/<commit>/<path>
    if (parts.value(1) == u"raw" && parts.size() > 5) {
        const auto repo = m_repos.constFind(parts.at(2) + u'/' + parts.at(3));
        if (repo == m_repos.constEnd() || parts.at(4) != repo->sha)
            return notFound();
        const auto file = repo->files.constFind(parts.mid(5).join(u'/'));
        return file == repo->files.constEnd() ? notFound() : LocalHttpServer::Reply{200, file->bytes, "text/plain"};
    }
    if (parts.value(1) != u"repos" || parts.size() < 4)
        return notFound();
    const auto repo = m_repos.constFind(parts.at(2) + u'/' + parts.at(3));
    if (repo == m_repos.constEnd())
        return notFound();
    const QString section = parts.value(4);
    const QString rest = parts.mid(5).join(u'/');
    if (parts.size() == 4)
        return json(QJsonDocument(QJsonObject{{u"default_branch"_qs, repo->branch}}));
    if (section == u"commits" && rest == repo->branch)
        return json(QJsonDocument(QJsonObject{{u"sha"_qs, repo->sha}}));
    if (section == u"git" && rest == u"trees/"_qs + repo->sha + u"?recursive=1"_qs) {
        QJsonArray tree;
        QSet<QString> folders;
        for (auto file = repo->files.constBegin(); file != repo->files.constEnd(); ++file) {
            const QStringList pieces = file.key().split(u'/');
            for (qsizetype depth = 1; depth < pieces.size(); ++depth) {
                const QString folder = pieces.mid(0, depth).join(u'/');
                if (!folders.contains(folder)) {
                    folders.insert(folder);
                    tree.append(QJsonObject{{u"path"_qs, folder}, {u"type"_qs, u"tree"_qs}});
                }
            }
            tree.append(QJsonObject{{u"path"_qs, file.key()}, {u"type"_qs, u"blob"_qs}, {u"size"_qs, file->size}});
        }
        return json(QJsonDocument(QJsonObject{{u"sha"_qs, repo->sha}, {u"tree"_qs, tree}}));
    }
    if (section == u"contents") {
        const auto file = repo->files.constFind(rest);
        if (file != repo->files.constEnd())
            return {200, file->bytes, "application/vnd.github.raw"};
        return listing(*repo, rest);
    }
    return notFound();
}

} // namespace vantle::test
