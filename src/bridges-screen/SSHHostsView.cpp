/*
 * Shows the stored SSH hosts as rows and keeps them in step with the store. A row's delete or
 * switch request goes to the store, whose hostsChanged signal makes showHosts() rebuild the list
 * from scratch. Opening a row and adding a host both lead to openEditor(), which gets the host by
 * value of its settings and hands the store to the sheet.
 */
#include "bridges-screen/SSHHostsView.h"

#include "bridges-screen/SSHHostEditor.h"
#include "bridges-screen/SSHHostRow.h"
#include "bridges/SSHHostStore.h"
#include "chrome/DetachAndDeleteLater.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"

#include <QLabel>

SSHHostsView::SSHHostsView(SSHHostStore &store, ThemeStore &theme, QWidget *parent)
    : SettingsForm(parent)
    , m_store(store)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("sshHostsView"));
    m_list = addSection(tr("Remote Hosts (SSH)"),
                        tr("Enabled hosts appear to the agent as ssh__<alias>__run. A host's key is pinned when you "
                           "trust it after Test connection; until then the agent cannot use the host. Passwords and "
                           "keys are stored in the Keychain."));
    m_empty = SettingsFormSection::secondaryLabel(tr(EmptyText), 0.85);
    m_empty->setObjectName(QStringLiteral("emptyHostsText"));
    m_empty->setContentsMargins(14, 10, 14, 10);
    m_list->addRow(m_empty);

    SettingsGroup *actions = addSection(QString());
    m_add = new SettingsRow(QStringLiteral("plus.circle"), tr("Add Remote Host"));
    m_add->setObjectName(QStringLiteral("addRemoteHost"));
    m_add->setAccessory(SettingsRow::Accessory::none);
    connect(m_add, &SettingsRow::clicked, this, &SSHHostsView::addHost);
    actions->addRow(m_add);

    // The first fill is called by hand, since the signal reports just later changes.
    connect(&m_store, &SSHHostStore::hostsChanged, this, &SSHHostsView::showHosts);
    showHosts();
}

QList<SSHHostRow *> SSHHostsView::rows() const
{
    return m_list->rowsOf<SSHHostRow>();
}

SSHHostEditor *SSHHostsView::editor() const
{
    return m_editor;
}

void SSHHostsView::showHosts()
{
    // Keyboard focus stays on the row of the same host across a rebuild.
    QString focusedId;
    for (SSHHostRow *row : rows()) {
        // Focus has to be read before the row is detached, as a detached row no longer holds it.
        if (row->hasFocus())
            focusedId = row->host().id;
        // Deletion is deferred because the rebuild can start from a signal of this same row, such
        // as its delete request.
        detachAndDeleteLater(row);
    }
    m_empty->setVisible(m_store.hosts().isEmpty());
    for (const SSHHostConfig &host : m_store.hosts()) {
        auto *row = new SSHHostRow(host);
        connect(row, &SSHHostRow::openRequested, this, &SSHHostsView::openEditor);
        connect(row, &SSHHostRow::deleteRequested, this, [this](const SSHHostConfig &host) { m_store.remove(host); });
        connect(row, &SSHHostRow::enabledToggled, this,
                [this](const QString &id, bool enabled) { m_store.setEnabled(id, enabled); });
        m_list->addRow(row);
        if (host.id == focusedId)
            row->setFocus();
    }
}

void SSHHostsView::addHost()
{
    openEditor(SSHHostConfig::newHost());
}

void SSHHostsView::openEditor(const SSHHostConfig &host)
{
    // One sheet at a time: a second request is ignored while the first is open. The pointer clears
    // itself when the closed sheet is deleted, which allows the next one.
    if (m_editor)
        return;
    m_editor = new SSHHostEditor(host, m_store, m_theme, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}
