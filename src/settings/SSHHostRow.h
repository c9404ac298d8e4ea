#pragma once

#include "bridges/SSHHostConfig.h"

#include <QFrame>

class QLabel;
class SettingsSwitch;

// One host on the hosts page: the alias with its auth badge and, once a key
// is pinned, a green shield; the endpoint under it; a key mark while a secret
// is stored; and the enabled switch. A click opens the host; the context
// menu's Delete and the Delete key remove it.
class SSHHostRow : public QFrame
{
    Q_OBJECT

public:
    explicit SSHHostRow(const SSHHostConfig &host, QWidget *parent = nullptr);

    const SSHHostConfig &host() const { return m_host; }
    SettingsSwitch *enabledSwitch() const { return m_switch; }
    bool showsShield() const;
    bool showsKeyMark() const;
    QString badgeText() const;

signals:
    void openRequested(const SSHHostConfig &host);
    void deleteRequested(const SSHHostConfig &host);
    void enabledToggled(const QString &id, bool enabled);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintSymbols();
    void showEndpoint();

    SSHHostConfig m_host;
    QLabel *m_alias;
    QLabel *m_badge;
    QLabel *m_shield;
    QLabel *m_endpoint;
    QLabel *m_keyMark;
    SettingsSwitch *m_switch;
};
