/*
 * Lists the servers held in the store and turns what the user does into store calls. Switching and
 * deleting go straight to the store, whose serversChanged signal runs showServers to rebuild the
 * rows. Adding and editing share openEditor, which hands the store to a single sheet, and browsing
 * is only announced by a signal.
 */
#include "mcp-screen/MCPConnectionsView.h"

#include "chrome/DetachAndDeleteLater.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"
#include "mcp-screen/MCPServerEditor.h"
#include "mcp-screen/MCPServerRow.h"
#include "mcp/MCPStore.h"

#include <QLabel>

MCPConnectionsView::MCPConnectionsView(MCPStore &store, ThemeStore &theme, QWidget *parent)
    : SettingsForm(parent)
    , m_store(store)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("mcpConnectionsView"));
    m_list = addSection(tr("MCP Servers"),
                        tr("Tools from enabled servers appear to the agent as mcp__<alias>__<tool>. Use an https URL "
                           "(Streamable HTTP). Tokens are stored in the Keychain."));
    // This label stays in the list for good and is only shown or hidden. rows() asks for
    // MCPServerRow widgets, so a rebuild passes it by.
    m_empty = SettingsFormSection::secondaryLabel(tr(EmptyText), 0.85);
    m_empty->setObjectName(QStringLiteral("emptyServersText"));
    m_empty->setContentsMargins(14, 10, 14, 10);
    m_list->addRow(m_empty);

    SettingsGroup *actions = addSection(QString());
    m_add = new SettingsRow(QStringLiteral("plus.circle"), tr("Add MCP Server"));
    m_add->setObjectName(QStringLiteral("addMCPServer"));
    m_add->setAccessory(SettingsRow::Accessory::none);
    connect(m_add, &SettingsRow::clicked, this, &MCPConnectionsView::addServer);
    actions->addRow(m_add);
    m_browse = new SettingsRow(QStringLiteral("square.grid.2x2"), tr("Browse Community Servers"));
    m_browse->setObjectName(QStringLiteral("browseCommunityServers"));
    connect(m_browse, &SettingsRow::clicked, this, &MCPConnectionsView::browseRequested);
    actions->addRow(m_browse);

    connect(&m_store, &MCPStore::serversChanged, this, &MCPConnectionsView::showServers);
    showServers();
}

QList<MCPServerRow *> MCPConnectionsView::rows() const
{
    return m_list->rowsOf<MCPServerRow>();
}

MCPServerEditor *MCPConnectionsView::editor() const
{
    return m_editor;
}

void MCPConnectionsView::showServers()
{
    // Keyboard focus stays on the row of the same server across a rebuild.
    QString focusedId;
    for (MCPServerRow *row : rows()) {
        // Has to be asked before the row is detached, as a widget taken out of the window no
        // longer has the focus.
        if (row->hasFocus())
            focusedId = row->server().id;
        detachAndDeleteLater(row);
    }
    m_empty->setVisible(m_store.servers().isEmpty());
    for (const MCPServerConfig &server : m_store.servers()) {
        auto *row = new MCPServerRow(server);
        connect(row, &MCPServerRow::openRequested, this, &MCPConnectionsView::openEditor);
        // The store's change signal can run showServers while this row is still emitting, so old
        // rows must be deleted later and not on the spot.
        connect(row, &MCPServerRow::deleteRequested, this, [this](const QString &id) { m_store.remove(id); });
        connect(row, &MCPServerRow::enabledToggled, this,
                [this](const QString &id, bool enabled) { m_store.setEnabled(id, enabled); });
        m_list->addRow(row);
        // If the focused server was the one removed, no id matches and no row takes the focus.
        if (server.id == focusedId)
            row->setFocus();
    }
}

void MCPConnectionsView::addServer()
{
    // Nothing is stored here; the new config only fills the sheet.
    openEditor(MCPServerConfig::newServer());
}

void MCPConnectionsView::openEditor(const MCPServerConfig &server)
{
    // A request made while a sheet is open is dropped. The QPointer becomes null when the closed
    // sheet is deleted, so nobody has to reset it.
    if (m_editor)
        return;
    m_editor = new MCPServerEditor(server, m_store, m_theme, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}
