/*
 * Builds the search address, sends the request under a size limit and turns the finished reply
 * into server records or a reason. result() does the whole reading step; a caller may instead ask
 * failure() first and hand the body to decode(), which needs no reply and can therefore run on
 * another thread. Decoding is all or nothing: one malformed entry among those read fails the whole
 * answer.
 */
#include "mcp/MCPRegistry.h"

#include "core/ReplySizeCap.h"
#include "config/SettingsTable.h"
#include "core/TextBlanks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr auto OfficialMetaKey = "io.modelcontextprotocol.registry/official";

// The entry's official status: none when _meta, the official block or its
// status is absent; a wrong type anywhere on the way is an error.
std::optional<QString> officialStatus(const QJsonObject &entry, QString *error, bool *ok)
{
    const QJsonValue meta = entry.value(QStringLiteral("_meta"));
    if (meta.isUndefined() || meta.isNull())
        return std::nullopt;
    // The comma expression sets the text and the flag before returning none. The flag is what
    // tells a malformed block from an absent status, as both return none.
    if (!meta.isObject())
        return *error = QStringLiteral("_meta is not an object"), *ok = false, std::nullopt;
    const QJsonValue official = meta.toObject().value(QLatin1String(OfficialMetaKey));
    if (official.isUndefined() || official.isNull())
        return std::nullopt;
    if (!official.isObject())
        return *error = QStringLiteral("_meta official block is not an object"), *ok = false, std::nullopt;
    const QJsonValue status = official.toObject().value(QStringLiteral("status"));
    if (status.isUndefined() || status.isNull())
        return std::nullopt;
    if (!status.isString())
        return *error = QStringLiteral("_meta official status is not a string"), *ok = false, std::nullopt;
    return status.toString();
}

} // namespace

QUrl MCPRegistry::baseURL()
{
    // A stored value of nothing but blanks counts as not set.
    const QString stored = SettingsTable::mcpRegistryBase.value().trimmed();
    return QUrl(stored.isEmpty() ? QString::fromLatin1(DefaultBaseURL) : stored);
}

QUrl MCPRegistry::searchURL(const QUrl &base, const QString &query, int limit)
{
    // A base such as "example.com" has neither scheme nor host and gives an empty address, so no
    // request goes to a half-formed one.
    if (!base.isValid() || base.scheme().isEmpty() || base.host().isEmpty())
        return {};
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QLatin1String(ServersPath));
    // Written out whole so that every reserved character of the term is
    // percent-encoded ("+" and "&" included).
    QString items = QStringLiteral("limit=") + QString::number(limit);
    // With a limit of 30, "a+b&c " gives "limit=30&search=a%2Bb%26c". A query of only blanks
    // becomes the plain listing.
    const QString term = TextBlanks::trimmedSpacesAndTabs(query);
    if (!term.isEmpty())
        items += QStringLiteral("&search=") + QString::fromLatin1(QUrl::toPercentEncoding(term));
    url.setQuery(items, QUrl::StrictMode);
    return url;
}

QNetworkReply *MCPRegistry::search(QNetworkAccessManager &network, const QUrl &base, const QString &query, int limit)
{
    QNetworkReply *reply = network.get(QNetworkRequest(searchURL(base, query, limit)));
    // Applied before control returns to the event loop, so the limit is in place when the first
    // data is handled.
    ReplySizeCap::apply(reply, MaxAnswerBytes);
    return reply;
}

MCPRegistry::Result MCPRegistry::result(QNetworkReply *reply, int limit)
{
    if (auto failed = failure(reply))
        return {{}, *failed};
    return decode(ReplySizeCap::body(reply), limit);
}

std::optional<QString> MCPRegistry::failure(QNetworkReply *reply)
{
    // Asked first, because an answer ended for its size may already carry status 200, which the
    // tests below would accept.
    if (ReplySizeCap::wasExceeded(reply))
        return QStringLiteral("the registry's answer is larger than %1 MB").arg(MaxAnswerBytes / (1024 * 1024));
    // Without an HTTP answer, as when the host can't be reached, the attribute is absent and reads
    // as 0; the network error's text is used then. For a 404, Qt sets an error too, but the status
    // decides the message.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError && status == 0)
        return reply->errorString();
    if (status < 200 || status > 299)
        return QStringLiteral("bad server response (HTTP %1)").arg(status);
    return std::nullopt;
}

MCPRegistry::Result MCPRegistry::decode(const QByteArray &body, int limit)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Every failure here must carry a text that isn't empty, since Result::ok() looks at nothing
    // else.
    if (parseError.error != QJsonParseError::NoError)
        return {{}, parseError.errorString()};
    if (!document.isObject())
        return {{}, QStringLiteral("the response is not an object")};
    const QJsonValue servers = document.object().value(QStringLiteral("servers"));
    if (!servers.isArray())
        return {{}, QStringLiteral("servers is missing or not an array")};
    Result result;
    const QJsonArray entries = servers.toArray();
    // Entries past the limit are not even looked at: with a limit of 30, a malformed 31st entry
    // does not fail the answer.
    for (qsizetype i = 0; i < entries.size() && result.servers.size() < limit; ++i) {
        const QJsonValue value = entries.at(i);
        if (!value.isObject())
            return {{}, QStringLiteral("an entry is not an object")};
        const QJsonObject entry = value.toObject();
        const QJsonValue serverValue = entry.value(QStringLiteral("server"));
        if (!serverValue.isObject())
            return {{}, QStringLiteral("an entry has no server object")};
        QString error;
        auto server = MCPRegistryServer::fromJson(serverValue.toObject(), &error);
        if (!server)
            return {{}, error};
        bool ok = true;
        // Overwrites whatever "registryStatus" the server object itself carried, even with none,
        // so that member can't pass for the official status.
        server->registryStatus = officialStatus(entry, &error, &ok);
        if (!ok)
            return {{}, error};
        result.servers.append(*server);
    }
    return result;
}
