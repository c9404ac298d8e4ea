#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One MCP server the user keeps: a remote endpoint, or a local command line
// with its environment. The bearer token is never part of the record: it
// lives in the secret store (MCPStore::tokenKey).
struct MCPServerConfig
{
    static constexpr auto StdioTransport = "stdio";
    static constexpr auto HttpTransport = "http";

    QString id;
    QString alias;
    QString transport = QString::fromLatin1(HttpTransport);
    QString url;
    QString command;
    QString argsText;
    QString envText;
    bool enabled = true;
    bool hasToken = false;

    // A new entry with a fresh upper-case UUID.
    static MCPServerConfig newServer();
    static QString newId();

    // Only "stdio" exactly is local; every other transport is remote.
    bool isLocal() const { return transport == QLatin1String(StdioTransport); }

    // All nine keys, always written.
    QJsonObject toJson() const;
    // Missing or null keys take the values of a new entry; a key of another
    // JSON type makes the record unreadable (none).
    static std::optional<MCPServerConfig> fromJson(const QJsonObject &object);

    friend bool operator==(const MCPServerConfig &, const MCPServerConfig &) = default;
};
