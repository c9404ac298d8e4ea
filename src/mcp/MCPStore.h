#pragma once

#include "config/StoredList.h"
#include "mcp/MCPServerConfig.h"
#include "secrets/SecretStore.h"

#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class AccountScope;

// The MCP servers of the active account, in the user's order, kept as JSON
// bytes under "mcp.servers" in the account's defaults suite; each bearer
// token lives only in the secret store under tokenKey(id). Turns the list
// into what the agent runtime's configuration receives: the hand-off JSON and
// a change signature. Nothing here speaks MCP or starts a server. Lives on
// the window's thread and reloads when the account scope changes.
class MCPStore : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kList = "mcp.servers";
    // Where a stored list that is not a JSON array at all is kept before a
    // save replaces it.
    static constexpr auto kUnreadableBackup = "mcp.servers.unreadable";
    static constexpr auto TokenPrefix = "mcp.token.";

    // Loads the active scope's list and follows scope changes. The program
    // makes one (AppServices); tests make their own.
    explicit MCPStore(AccountScope &scope, QObject *parent = nullptr);

    const QList<MCPServerConfig> &servers() const { return m_servers; }

    void load();
    void save();
    // A non-empty token is stored, and hasToken is set only when the secret
    // store kept it somewhere; an empty one is deleted and clears hasToken;
    // none leaves both as given. Replaces the first entry with the same id,
    // else appends; then saves. The result is where a non-empty token went.
    std::optional<SecretWrite> upsert(MCPServerConfig config, const std::optional<QString> &token);
    // upsert() for the window's thread, which never waits on the keychain: the
    // entry is stored at once, a token is written or deleted on the secret
    // store's writer. A non-empty token marks the entry hasToken at once and
    // is cleared again when the write finds no store; its write is returned
    // (none for no token or an empty one). Reads of the token begun after
    // this call wait for the write.
    std::optional<QFuture<SecretWrite>> upsertLater(MCPServerConfig config, const std::optional<QString> &token);
    void setEnabled(const QString &id, bool enabled);
    // Removes every entry with the id and saves; the entry's token is deleted
    // on the secret store's writer (a read begun after this waits for it).
    void remove(const QString &id);

    // "<scope>__mcp.token.<id>", with the scope active now.
    static QString tokenKey(const QString &id);
    // The token of an entry as the secret store holds it now.
    static QString storedToken(const QString &id);

    // The compact JSON array of the enabled entries that have something to
    // connect to; none when no entry qualifies.
    std::optional<QString> agentServersJSON() const;
    // The same with the bearer tokens named only, so that the window's thread
    // reads no keyring at a send: the array without any token, and for each
    // entry in order the secret its token is read from (empty: none); no
    // names at all when no entry carries a token.
    struct NamedServers
    {
        QString json;
        QStringList tokenSecrets;
    };
    std::optional<NamedServers> agentServersNamed() const;
    // agentServersJSON() from agentServersNamed(): reads the named tokens; any thread.
    static QString withTokens(const NamedServers &named);
    // alias|transport|url|command|argsText|hasToken per enabled entry, joined by ";".
    QString configSignature() const;

    // The entry without its token, and the secret that token is read from
    // (empty: none, or not to be sent to that address).
    static QJsonObject agentServerEntry(const MCPServerConfig &config);
    static QString agentTokenSecret(const MCPServerConfig &config);
    static QStringList splitArgs(const MCPServerConfig &config);
    static QMap<QString, QString> parseEnv(const MCPServerConfig &config);

    // The reading of the stored form: none when the bytes are not a JSON
    // array; an entry that is not a readable server object lands in
    // `unreadable`.
    using Decoded = StoredList<MCPServerConfig>::Decoded;
    static std::optional<Decoded> decode(const QByteArray &bytes);

signals:
    void serversChanged();

private:
    void setServers(QList<MCPServerConfig> servers);
    void store(const MCPServerConfig &config);
    void tokenWritten(const QString &id, int serial, SecretWrite result);

    QList<MCPServerConfig> m_servers;
    // The last token write asked for each entry, so that an older write's
    // answer never undoes a newer one; cleared when the list is reloaded.
    QHash<QString, int> m_tokenWrites;
    int m_writeSerial = 0;
    StoredList<MCPServerConfig> m_stored{{kList, kUnreadableBackup}, "MCP servers"};
};
