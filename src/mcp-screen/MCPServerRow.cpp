/*
 * Shows one MCP server config as a settings list row and re-emits the base row's signals with that
 * server's data attached.
 */
#include "mcp-screen/MCPServerRow.h"

namespace {

SettingsListRow::Parts mcpRowParts()
{
    // Matched by position alone: two swapped strings would still compile but label the wrong
    // parts.
    return {QStringLiteral("mcpServerRow"),  QStringLiteral("serverAlias"), QStringLiteral("transportBadge"),
            QStringLiteral("serverTarget"),  QStringLiteral("tokenMark"),   MCPServerRow::tr("A token is saved"),
            QStringLiteral("serverRowMenu"), QStringLiteral("deleteServer")};
}

} // namespace

MCPServerRow::MCPServerRow(const MCPServerConfig &server, QWidget *parent)
    : SettingsListRow(mcpRowParts(), server.alias, server.isLocal() ? QStringLiteral("stdio") : QStringLiteral("http"),
                      server.hasToken, server.enabled, parent)
    , m_server(server)
{
    // Opening passes the whole config; deleting and switching pass just the id.
    connect(this, &SettingsListRow::opened, this, [this] { emit openRequested(m_server); });
    connect(this, &SettingsListRow::deleted, this, [this] { emit deleteRequested(m_server.id); });
    connect(this, &SettingsListRow::enabledSwitched, this, [this](bool on) { emit enabledToggled(m_server.id, on); });
    setSecondLine(targetText());
    paintSymbols();
}

// Command `npx` with arguments `-y tool` gives `npx -y tool`; a remote server gives its URL alone.
QString MCPServerRow::targetText() const
{
    // The blank stays even without arguments.
    return m_server.isLocal() ? m_server.command + u' ' + m_server.argsText : m_server.url;
}
