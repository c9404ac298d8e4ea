#pragma once

#include "mcp/MCPRegistryServer.h"

#include <QFrame>
#include <QUrl>

class QLabel;

// One registry server in the browser: its display name with "remote",
// "stdio" and "deprecated" badges, up to two lines of description, and a
// "View source" link to its repository. A click (or Return) chooses it.
class MCPBrowseRow : public QFrame
{
    Q_OBJECT

public:
    explicit MCPBrowseRow(const MCPRegistryServer &server, QWidget *parent = nullptr);

    const MCPRegistryServer &server() const { return m_server; }
    QString nameText() const;
    QStringList badgeTexts() const;
    // Null without a repository.
    QLabel *sourceLink() const { return m_source; }
    // The link's text before any shortening, and where it leads.
    QString sourceText() const;
    QUrl sourceTarget() const;
    QLabel *descriptionLabel() const { return m_description; }

signals:
    void chosen(const MCPRegistryServer &server);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *addBadge(const QString &text, const QColor &colour);
    void paintBadges();
    void showSource();

    MCPRegistryServer m_server;
    QLabel *m_name;
    QList<QLabel *> m_badges;
    QList<QColor> m_badgeColours;
    QLabel *m_description = nullptr;
    QLabel *m_source = nullptr;
};
