#include "bridges/SSHHostConfig.h"
#include "core/StoredJsonFields.h"

#include "runtime/AgentConfiguration.h"

#include <QJsonValue>
#include <QUuid>

namespace {

const StoredJsonFields::Field<SSHHostConfig> sshHostFields[] = {
    {"id", &SSHHostConfig::id},
    {"alias", &SSHHostConfig::alias},
    {"host", &SSHHostConfig::host},
    {"port", &SSHHostConfig::port},
    {"username", &SSHHostConfig::username},
    {"authMethod", &SSHHostConfig::authMethod},
    {"defaultWorkspace", &SSHHostConfig::defaultWorkspace},
    {"enabled", &SSHHostConfig::enabled},
    {"hasSecret", &SSHHostConfig::hasSecret},
    {"knownHostKey", &SSHHostConfig::knownHostKey},
};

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
    return StoredJsonFields::write<SSHHostConfig>(*this, sshHostFields);
}

std::optional<SSHHostConfig> SSHHostConfig::fromJson(const QJsonObject &object)
{
    SSHHostConfig config;
    if (!StoredJsonFields::read<SSHHostConfig>(object, sshHostFields, config))
        return std::nullopt;
    if (StoredJsonFields::isAbsent(object, "id"))
        config.id = newId();
    return config;
}
