#include "mcp/MCPServerConfig.h"
#include "core/StoredJsonFields.h"

#include <QJsonValue>
#include <QUuid>

QString MCPServerConfig::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

MCPServerConfig MCPServerConfig::newServer()
{
    MCPServerConfig config;
    config.id = newId();
    return config;
}

QJsonObject MCPServerConfig::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("alias"), alias},
        {QStringLiteral("transport"), transport},
        {QStringLiteral("url"), url},
        {QStringLiteral("command"), command},
        {QStringLiteral("argsText"), argsText},
        {QStringLiteral("envText"), envText},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("hasToken"), hasToken},
    };
}

std::optional<MCPServerConfig> MCPServerConfig::fromJson(const QJsonObject &object)
{
    MCPServerConfig config;
    const bool readable = StoredJsonFields::readText(object, "id", config.id)
                          && StoredJsonFields::readText(object, "alias", config.alias)
                          && StoredJsonFields::readText(object, "transport", config.transport)
                          && StoredJsonFields::readText(object, "url", config.url)
                          && StoredJsonFields::readText(object, "command", config.command)
                          && StoredJsonFields::readText(object, "argsText", config.argsText)
                          && StoredJsonFields::readText(object, "envText", config.envText)
                          && StoredJsonFields::readFlag(object, "enabled", config.enabled)
                          && StoredJsonFields::readFlag(object, "hasToken", config.hasToken);
    if (!readable)
        return std::nullopt;
    if (!object.contains(QLatin1String("id")) || object.value(QLatin1String("id")).isNull())
        config.id = newId();
    return config;
}
