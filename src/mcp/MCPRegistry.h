#pragma once

#include "config/SettingsTable.h"
#include "mcp/MCPRegistryServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The read-only client of the MCP registry: one page of its servers, listed
// or searched. Keeps no state between calls and no cache.
class MCPRegistry
{
public:
    // The standard user default holding the registry's base address.
    static constexpr auto kBaseURL = SettingsTable::mcpRegistryBase.key();
    static constexpr auto DefaultBaseURL = "https://registry.modelcontextprotocol.io";
    static constexpr auto ServersPath = "/v0/servers";
    // A search answer past this size is ended and reported.
    static constexpr qint64 MaxAnswerBytes = 4 * 1024 * 1024;

    // The outcome of one search: the servers in the registry's order, or the
    // reason it failed (never shown as it is; the browser has its own text).
    struct Result
    {
        QList<MCPRegistryServer> servers;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    // The stored base address, or the public registry's.
    static QUrl baseURL();
    // <base>/v0/servers?limit=<limit>[&search=<query trimmed of blanks and
    // tabs>]; invalid when the base cannot form one.
    static QUrl searchURL(const QUrl &base, const QString &query, int limit);

    // A plain GET of the search address; the caller owns the reply (abort it
    // to supersede the search) and reads it with result() once finished.
    static QNetworkReply *search(QNetworkAccessManager &network, const QUrl &base, const QString &query, int limit);
    // The servers of a finished reply, at most `limit` of them.
    static Result result(QNetworkReply *reply, int limit);
    // Why a finished reply brought no body worth decoding; none when it did.
    static std::optional<QString> failure(QNetworkReply *reply);
    // Decodes a response body: each entry's server with its registryStatus
    // taken from the entry's official status only. The first `limit` entries
    // only: a registry that answers more than was asked for is not shown more.
    static Result decode(const QByteArray &body, int limit);
};
