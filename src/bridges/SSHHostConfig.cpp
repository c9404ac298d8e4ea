#include "bridges/SSHHostConfig.h"
#include "core/StoredJsonFields.h"

#include "runtime/AgentConfiguration.h"

#include <QJsonValue>
#include <QUuid>


QString SSHHostConfig::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

SSHHostConfig SSHHostConfig::newHost()
{
    SSHHostConfig host;
    host.id = newId();
    return host;
}

QString SSHHostConfig::endpoint() const
{
    AgentConfigSources::SshHost shown;
    shown.alias = alias;
    shown.username = username;
    shown.host = host;
    shown.port = port;
    shown.enabled = enabled;
    return AgentConfiguration::sshEndpoint(shown);
}

QJsonObject SSHHostConfig::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("alias"), alias},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), double(port)},
        {QStringLiteral("username"), username},
        {QStringLiteral("authMethod"), authMethod},
        {QStringLiteral("defaultWorkspace"), defaultWorkspace},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("hasSecret"), hasSecret},
        {QStringLiteral("knownHostKey"), knownHostKey},
    };
}

std::optional<SSHHostConfig> SSHHostConfig::fromJson(const QJsonObject &object)
{
    SSHHostConfig config;
    const bool readable = StoredJsonFields::readText(object, "id", config.id)
                          && StoredJsonFields::readText(object, "alias", config.alias)
                          && StoredJsonFields::readText(object, "host", config.host)
                          && StoredJsonFields::readInteger(object, "port", config.port)
                          && StoredJsonFields::readText(object, "username", config.username)
                          && StoredJsonFields::readText(object, "authMethod", config.authMethod)
                          && StoredJsonFields::readText(object, "defaultWorkspace", config.defaultWorkspace)
                          && StoredJsonFields::readFlag(object, "enabled", config.enabled)
                          && StoredJsonFields::readFlag(object, "hasSecret", config.hasSecret)
                          && StoredJsonFields::readText(object, "knownHostKey", config.knownHostKey);
    if (!readable)
        return std::nullopt;
    if (!object.contains(QLatin1String("id")) || object.value(QLatin1String("id")).isNull())
        config.id = newId();
    return config;
}
