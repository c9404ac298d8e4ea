#include "bridges/SSHHostConfig.h"

#include "runtime/AgentConfiguration.h"

#include <QJsonValue>
#include <QUuid>

#include <cmath>

namespace {

// Reads one field: nothing to do for a missing or null key, false for a value
// of another type.
bool readText(const QJsonObject &object, const char *key, QString &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    field = value.toString();
    return true;
}

bool readFlag(const QJsonObject &object, const char *key, bool &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isBool())
        return false;
    field = value.toBool();
    return true;
}

// A whole number that fits a signed 64-bit integer; fractions and huge values
// are of the wrong type.
bool readInteger(const QJsonObject &object, const char *key, qint64 &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9.2e18 || number > 9.2e18)
        return false;
    field = qint64(number);
    return true;
}

} // namespace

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
    const bool readable
        = readText(object, "id", config.id) && readText(object, "alias", config.alias)
          && readText(object, "host", config.host) && readInteger(object, "port", config.port)
          && readText(object, "username", config.username) && readText(object, "authMethod", config.authMethod)
          && readText(object, "defaultWorkspace", config.defaultWorkspace)
          && readFlag(object, "enabled", config.enabled) && readFlag(object, "hasSecret", config.hasSecret)
          && readText(object, "knownHostKey", config.knownHostKey);
    if (!readable)
        return std::nullopt;
    if (!object.contains(QLatin1String("id")) || object.value(QLatin1String("id")).isNull())
        config.id = newId();
    return config;
}
