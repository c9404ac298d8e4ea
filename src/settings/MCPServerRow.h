#pragma once

#include "mcp/MCPServerConfig.h"

#include <QFrame>

class QLabel;
class SettingsSwitch;

// One server on the MCP page: the alias with its transport badge, the URL or
// command line under it, a key mark while a token is saved, and the enabled
// switch. A click opens the server; the context menu's Delete and the Delete
// key remove it.
class MCPServerRow : public QFrame
{
    Q_OBJECT

public:
    explicit MCPServerRow(const MCPServerConfig &server, QWidget *parent = nullptr);

    const MCPServerConfig &server() const { return m_server; }
    SettingsSwitch *enabledSwitch() const { return m_switch; }
    QString badgeText() const;
    // The second line in full, before any shortening.
    QString targetText() const;
    bool showsKeyMark() const;

signals:
    void openRequested(const MCPServerConfig &server);
    void deleteRequested(const QString &id);
    void enabledToggled(const QString &id, bool enabled);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintSymbols();
    void showTarget();

    MCPServerConfig m_server;
    QLabel *m_alias;
    QLabel *m_badge;
    QLabel *m_target;
    QLabel *m_keyMark;
    SettingsSwitch *m_switch;
};
