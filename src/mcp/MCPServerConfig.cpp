#include "mcp/MCPServerConfig.h"
#include "core/StoredJsonFields.h"

#include <QJsonValue>
#include <QUuid>

namespace {

const StoredJsonFields::Field<MCPServerConfig> mcpServerFields[] = {
    {"id", &MCPServerConfig::id},
    {"alias", &MCPServerConfig::alias},
    {"transport", &MCPServerConfig::transport},
    {"url", &MCPServerConfig::url},
    {"command", &MCPServerConfig::command},
    {"argsText", &MCPServerConfig::argsText},
    {"envText", &MCPServerConfig::envText},
    {"enabled", &MCPServerConfig::enabled},
    {"hasToken", &MCPServerConfig::hasToken},
};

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
    return StoredJsonFields::write<MCPServerConfig>(*this, mcpServerFields);
}

std::optional<MCPServerConfig> MCPServerConfig::fromJson(const QJsonObject &object)
{
    MCPServerConfig config;
    if (!StoredJsonFields::read<MCPServerConfig>(object, mcpServerFields, config))
        return std::nullopt;
    if (StoredJsonFields::isAbsent(object, "id"))
        config.id = newId();
    return config;
}
