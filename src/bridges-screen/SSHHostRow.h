#pragma once

#include "bridges/SSHHostConfig.h"
#include "chrome/SettingsListRow.h"

// One host on the hosts page: the alias with its auth badge and, once a key
// is pinned, a green shield; the endpoint under it; a key mark while a secret
// is stored; and the enabled switch.
class SSHHostRow : public SettingsListRow
{
    Q_OBJECT

public:
    explicit SSHHostRow(const SSHHostConfig &host, QWidget *parent = nullptr);

    const SSHHostConfig &host() const { return m_host; }
    bool showsShield() const;

signals:
    void openRequested(const SSHHostConfig &host);
    void deleteRequested(const SSHHostConfig &host);
    void enabledToggled(const QString &id, bool enabled);

protected:
    void paintSymbols() override;

private:
    SSHHostConfig m_host;
    QLabel *m_shield = nullptr;
};
