#pragma once

#include "chrome/SettingsForm.h"
#include "mcp/MCPServerConfig.h"

#include <QPointer>

class MCPServerEditor;
class MCPServerRow;
class MCPStore;
class QLabel;
class SettingsGroup;
class SettingsRow;
class ThemeStore;

// The "Connections (MCP)" page: the stored servers in their order, each with
// its switch, then "Add MCP Server" and the way to the registry browser. A
// row opens the server's editor sheet; its context menu or the Delete key
// removes it at once, token included. The page keeps no server data: every
// change goes to the store, and the rows follow the store.
class MCPConnectionsView : public SettingsForm
{
    Q_OBJECT

public:
    static constexpr auto EmptyText = "No MCP servers yet. Add one to give the agent extra tools (GitHub, Linear, "
                                      "docs, hosted tool servers…).";

    MCPConnectionsView(MCPStore &store, ThemeStore &theme, QWidget *parent = nullptr);

    QList<MCPServerRow *> rows() const;
    QLabel *emptyLabel() const { return m_empty; }
    SettingsRow *addButton() const { return m_add; }
    SettingsRow *browseButton() const { return m_browse; }
    // The open editor sheet, if any.
    MCPServerEditor *editor() const;

    void addServer();
    void openEditor(const MCPServerConfig &server);

signals:
    // "Browse Community Servers": the window pushes the registry browser.
    void browseRequested();

private:
    void showServers();

    MCPStore &m_store;
    ThemeStore &m_theme;
    SettingsGroup *m_list = nullptr;
    QLabel *m_empty = nullptr;
    SettingsRow *m_add = nullptr;
    SettingsRow *m_browse = nullptr;
    QPointer<MCPServerEditor> m_editor;
};
