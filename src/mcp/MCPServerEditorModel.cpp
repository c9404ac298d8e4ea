#include "mcp/MCPServerEditorModel.h"

#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "mcp/MCPStore.h"
#include "secrets/SecretTransport.h"

#include <QUrl>

MCPServerEditorModel::MCPServerEditorModel(MCPServerConfig server, MCPStore &store, QObject *parent)
    : QObject(parent)
    , m_server(std::move(server))
    , m_store(store)
{
    fill();
}

void MCPServerEditorModel::fill()
{
    m_alias = m_server.alias;
    m_transport = m_server.transport;
    m_url = m_server.url;
    m_command = m_server.command;
    m_argsText = m_server.argsText;
    m_envText = m_server.envText;
    m_token.clear();
    m_showToken = false;
    emit formChanged();
}

void MCPServerEditorModel::setField(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    emit formChanged();
}

void MCPServerEditorModel::setAlias(const QString &value)
{
    setField(m_alias, value);
}

void MCPServerEditorModel::setTransport(const QString &value)
{
    setField(m_transport, value);
}

void MCPServerEditorModel::setUrl(const QString &value)
{
    setField(m_url, value);
}

void MCPServerEditorModel::setToken(const QString &value)
{
    setField(m_token, value);
}

void MCPServerEditorModel::setShowToken(bool value)
{
    if (assignIfChanged(m_showToken, value))
        emit formChanged();
}

void MCPServerEditorModel::setCommand(const QString &value)
{
    setField(m_command, value);
}

void MCPServerEditorModel::setArgsText(const QString &value)
{
    setField(m_argsText, value);
}

void MCPServerEditorModel::setEnvText(const QString &value)
{
    setField(m_envText, value);
}

QString MCPServerEditorModel::title() const
{
    return m_alias.isEmpty() ? tr(AddTitle) : m_alias;
}

QString MCPServerEditorModel::transportFooter() const
{
    if (isLocal())
        return tr("Runs a local command on your connected laptop (needs remote mode). Great for filesystem, git, "
                  "npx-based servers.");
    return tr("A hosted MCP server reached over https — works directly on this device.");
}

QString MCPServerEditorModel::authFooter() const
{
    if (m_server.hasToken)
        return tr("A token is saved. Leave blank to keep it; type a new one to replace it.");
    return tr("Sent as Authorization: Bearer <token>. Leave blank for public servers.");
}

bool MCPServerEditorModel::isValid() const
{
    if (TextBlanks::trimmedSpacesAndTabs(m_alias).isEmpty())
        return false;
    if (isLocal())
        return !TextBlanks::trimmedSpacesAndTabs(m_command).isEmpty();
    return m_url.startsWith(QLatin1String("http"));
}

QString MCPServerEditorModel::blockedReason() const
{
    if (isLocal())
        return {};
    const bool sendsToken = !m_token.isEmpty() || m_server.hasToken;
    if (!sendsToken || SecretTransport::mayCarrySecret(QUrl(TextBlanks::trimmedSpacesAndTabs(m_url))))
        return {};
    return tr("A token is only sent over https (or http to this computer): use an https URL or clear the token.");
}

MCPServerConfig MCPServerEditorModel::buildConfig() const
{
    MCPServerConfig config = m_server;
    config.alias = TextBlanks::trimmedSpacesAndTabs(m_alias);
    config.url = TextBlanks::trimmedSpacesAndTabs(m_url);
    config.command = TextBlanks::trimmedSpacesAndTabs(m_command);
    config.transport = m_transport;
    config.argsText = m_argsText;
    config.envText = m_envText;
    return config;
}

std::optional<QString> MCPServerEditorModel::tokenArgument() const
{
    if (!m_token.isEmpty())
        return m_token;
    if (m_server.hasToken)
        return std::nullopt;
    return QString();
}

void MCPServerEditorModel::save()
{
    if (!canSave())
        return;
    const MCPServerConfig config = buildConfig();
    std::optional<QFuture<SecretWrite>> write = m_store.upsertLater(config, tokenArgument());
    if (!write) {
        emit saved();
        return;
    }
    m_saving = true;
    emit formChanged();
    write->then(this, [this, config](SecretWrite kept) { tokenKept(config, kept); });
}

void MCPServerEditorModel::tokenKept(const MCPServerConfig &config, SecretWrite kept)
{
    m_saving = false;
    if (kept == SecretWrite::failed) {
        // The entry is stored without the token; a later Save replaces it.
        m_server = config;
        m_server.hasToken = false;
        m_token.clear();
        m_saveProblem = tr("The token could not be kept: neither the keychain nor the private file took it. The "
                           "server was saved without a token.");
        emit formChanged();
        return;
    }
    emit formChanged();
    emit saved();
}
