#include "mcp/MCPStore.h"

#include "config/AccountScope.h"
#include "config/RecordsById.h"
#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "secrets/SecretTransport.h"

#include <QJsonDocument>

#include <algorithm>

MCPStore::MCPStore(AccountScope &scope, QObject *parent)
    : QObject(parent)
{
    load();
    connect(&scope, &AccountScope::accountScopeChanged, this, &MCPStore::load, Qt::QueuedConnection);
}

QString MCPStore::tokenKey(const QString &id)
{
    return scopedSecretName(QString::fromLatin1(TokenPrefix) + id);
}

QString MCPStore::storedToken(const QString &id)
{
    return readSecret(tokenKey(id)).value_or(QString());
}

std::optional<MCPStore::Decoded> MCPStore::decode(const QByteArray &bytes)
{
    return StoredList<MCPServerConfig>::decode(bytes, UnreadableEntry::keptAsStored);
}

void MCPStore::load()
{
    m_tokenWrites.clear();
    setServers(m_stored.load());
}

void MCPStore::save()
{
    m_stored.save(m_servers);
}

void MCPStore::setServers(QList<MCPServerConfig> servers)
{
    if (assignIfChanged(m_servers, std::move(servers)))
        emit serversChanged();
}

std::optional<SecretWrite> MCPStore::upsert(MCPServerConfig config, const std::optional<QString> &token)
{
    std::optional<SecretWrite> outcome;
    if (token)
        m_tokenWrites.remove(config.id);
    if (token && !token->isEmpty()) {
        outcome = writeSecretReporting(*token, tokenKey(config.id));
        config.hasToken = *outcome != SecretWrite::failed;
    } else if (token) {
        deleteSecret(tokenKey(config.id));
        config.hasToken = false;
    }
    store(config);
    return outcome;
}

void MCPStore::store(const MCPServerConfig &config)
{
    QList<MCPServerConfig> servers = m_servers;
    RecordsById::upsert(servers, config);
    setServers(std::move(servers));
    save();
}

std::optional<QFuture<SecretWrite>> MCPStore::upsertLater(MCPServerConfig config, const std::optional<QString> &token)
{
    if (!token) {
        store(config);
        return std::nullopt;
    }
    const int serial = ++m_writeSerial;
    m_tokenWrites.insert(config.id, serial);
    QFuture<SecretWrite> write = storeSecretLater(*token, tokenKey(config.id));
    config.hasToken = !token->isEmpty();
    store(config);
    if (token->isEmpty())
        return std::nullopt;
    const QString id = config.id;
    // The caller's continuation follows the store's own: hasToken is right
    // by the time it runs.
    return write.then(this, [this, id, serial](SecretWrite result) {
        tokenWritten(id, serial, result);
        return result;
    });
}

void MCPStore::tokenWritten(const QString &id, int serial, SecretWrite result)
{
    if (m_tokenWrites.value(id) != serial)
        return; // a newer write, or another account's list, has taken its place
    m_tokenWrites.remove(id);
    if (result != SecretWrite::failed)
        return;
    QList<MCPServerConfig> servers = m_servers;
    if (RecordsById::edit(servers, id, [](MCPServerConfig &server) { server.hasToken = false; })) {
        setServers(std::move(servers));
        save();
    }
}

void MCPStore::setEnabled(const QString &id, bool enabled)
{
    QList<MCPServerConfig> servers = m_servers;
    if (!RecordsById::edit(servers, id, [&](MCPServerConfig &server) { server.enabled = enabled; }))
        return;
    setServers(std::move(servers));
    save();
}

void MCPStore::remove(const QString &id)
{
    m_tokenWrites.remove(id);
    storeSecretLater(QString(), tokenKey(id));
    QList<MCPServerConfig> servers = m_servers;
    RecordsById::remove(servers, id);
    setServers(std::move(servers));
    save();
}

QStringList MCPStore::splitArgs(const MCPServerConfig &config)
{
    QStringList args;
    for (const QString &piece : config.argsText.split(u' ', Qt::SkipEmptyParts))
        args.append(piece.split(u'\n', Qt::SkipEmptyParts));
    return args;
}

QMap<QString, QString> MCPStore::parseEnv(const MCPServerConfig &config)
{
    QMap<QString, QString> env;
    for (const QString &line : config.envText.split(u'\n', Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        while (start < line.size() && line.at(start) == u'=')
            ++start;
        const qsizetype equals = line.indexOf(u'=', start);
        if (equals < 0 || equals == start || equals + 1 >= line.size())
            continue;
        env.insert(TextBlanks::trimmedSpacesAndTabs(line.mid(start, equals - start)),
                   TextBlanks::trimmedSpacesAndTabs(line.mid(equals + 1)));
    }
    return env;
}

QJsonObject MCPStore::agentServerEntry(const MCPServerConfig &config)
{
    if (config.isLocal()) {
        QJsonObject env;
        const QMap<QString, QString> variables = parseEnv(config);
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            env.insert(it.key(), it.value());
        return QJsonObject{
            {QStringLiteral("alias"), config.alias},
            {QStringLiteral("transport"), QString::fromLatin1(MCPServerConfig::StdioTransport)},
            {QStringLiteral("command"), config.command},
            {QStringLiteral("args"), QJsonArray::fromStringList(splitArgs(config))},
            {QStringLiteral("env"), env},
        };
    }
    return QJsonObject{{QStringLiteral("alias"), config.alias}, {QStringLiteral("url"), config.url}};
}

QString MCPStore::agentTokenSecret(const MCPServerConfig &config)
{
    // Read anew at every hand-off; a token never travels in the clear to
    // another machine.
    if (config.isLocal() || !config.hasToken || !SecretTransport::mayCarrySecret(QUrl(config.url)))
        return {};
    return tokenKey(config.id);
}

std::optional<QString> MCPStore::agentServersJSON() const
{
    const std::optional<NamedServers> named = agentServersNamed();
    if (!named)
        return std::nullopt;
    return withTokens(*named);
}

std::optional<MCPStore::NamedServers> MCPStore::agentServersNamed() const
{
    QJsonArray array;
    QStringList tokenSecrets;
    for (const MCPServerConfig &config : m_servers) {
        if (!config.enabled)
            continue;
        if (config.isLocal() ? config.command.isEmpty() : config.url.isEmpty())
            continue;
        array.append(agentServerEntry(config));
        tokenSecrets.append(agentTokenSecret(config));
    }
    if (array.isEmpty())
        return std::nullopt;
    const bool anyToken
        = std::any_of(tokenSecrets.cbegin(), tokenSecrets.cend(), [](const QString &name) { return !name.isEmpty(); });
    if (!anyToken)
        tokenSecrets.clear();
    return NamedServers{QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)), tokenSecrets};
}

QString MCPStore::withTokens(const NamedServers &named)
{
    if (named.tokenSecrets.isEmpty())
        return named.json;
    QJsonArray array = QJsonDocument::fromJson(named.json.toUtf8()).array();
    for (qsizetype i = 0; i < array.size() && i < named.tokenSecrets.size(); ++i) {
        if (named.tokenSecrets.at(i).isEmpty())
            continue;
        const QString token = readSecret(named.tokenSecrets.at(i)).value_or(QString());
        if (token.isEmpty())
            continue;
        QJsonObject entry = array.at(i).toObject();
        entry.insert(QStringLiteral("headers"),
                     QJsonObject{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}});
        array.replace(i, entry);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString MCPStore::configSignature() const
{
    QStringList entries;
    for (const MCPServerConfig &config : m_servers) {
        if (!config.enabled)
            continue;
        entries.append(QStringList{config.alias, config.transport, config.url, config.command, config.argsText,
                                   config.hasToken ? QStringLiteral("true") : QStringLiteral("false")}
                           .join(u'|'));
    }
    return entries.join(u';');
}
