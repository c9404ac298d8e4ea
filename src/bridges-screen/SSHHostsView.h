#pragma once

#include "bridges/SSHHostConfig.h"
#include "chrome/SettingsForm.h"

#include <QPointer>

#include <optional>

class QLabel;
class SettingsGroup;
class SettingsRow;
class SSHHostEditor;
class SSHHostRow;
class SSHHostStore;
class ThemeStore;

// The "Remote Hosts (SSH)" page: the stored hosts in their order, each with
// its switch, and "Add Remote Host". A row opens the host's editor sheet; its
// context menu or the Delete key removes it at once. The page keeps no host
// data: every change goes to the store, and the rows follow the store.
class SSHHostsView : public SettingsForm
{
    Q_OBJECT

public:
    static constexpr auto EmptyText
        = "No remote hosts yet. Add a machine you can SSH into (a Linux server, a cloud VM, or your own computer) "
          "to let the agent build, test and run there.";

    SSHHostsView(SSHHostStore &store, ThemeStore &theme, QWidget *parent = nullptr);

    QList<SSHHostRow *> rows() const;
    QLabel *emptyLabel() const { return m_empty; }
    SettingsRow *addButton() const { return m_add; }
    // The open editor sheet, if any.
    SSHHostEditor *editor() const;

    void addHost();
    void openEditor(const SSHHostConfig &host);

private:
    void showHosts();

    SSHHostStore &m_store;
    ThemeStore &m_theme;
    SettingsGroup *m_list = nullptr;
    QLabel *m_empty = nullptr;
    SettingsRow *m_add = nullptr;
    QPointer<SSHHostEditor> m_editor;
};
