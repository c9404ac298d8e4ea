#include "mcp/MCPServerConfig.h"

#include <QJsonValue>
#include <QUuid>

namespace {

// Nothing to do for a missing or null key, false for a value of another type.
bool readMcpText(const QJsonObject &object, const char *key, QString &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    field = value.toString();
    return true;
}

bool readMcpFlag(const QJsonObject &object, const char *key, bool &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isBool())
        return false;
    field = value.toBool();
    return true;
}

} // namespace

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
    const bool readable
        = readMcpText(object, "id", config.id) && readMcpText(object, "alias", config.alias)
          && readMcpText(object, "transport", config.transport) && readMcpText(object, "url", config.url)
          && readMcpText(object, "command", config.command) && readMcpText(object, "argsText", config.argsText)
          && readMcpText(object, "envText", config.envText) && readMcpFlag(object, "enabled", config.enabled)
          && readMcpFlag(object, "hasToken", config.hasToken);
    if (!readable)
        return std::nullopt;
    if (!object.contains(QLatin1String("id")) || object.value(QLatin1String("id")).isNull())
        config.id = newId();
    return config;
}
