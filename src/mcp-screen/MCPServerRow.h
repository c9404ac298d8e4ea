#pragma once

#include "chrome/SettingsListRow.h"
#include "mcp/MCPServerConfig.h"

// One server on the MCP page: the alias with its transport badge, the URL or
// command line under it, a key mark while a token is saved, and the enabled
// switch.
class MCPServerRow : public SettingsListRow
{
    Q_OBJECT

public:
    explicit MCPServerRow(const MCPServerConfig &server, QWidget *parent = nullptr);

    const MCPServerConfig &server() const { return m_server; }
    // The second line in full, before any shortening.
    QString targetText() const;

signals:
    void openRequested(const MCPServerConfig &server);
    void deleteRequested(const QString &id);
    void enabledToggled(const QString &id, bool enabled);

private:
    MCPServerConfig m_server;
};
