#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class SettingsSwitch;

// One entry of a settings list (MCP servers, SSH hosts): a name with a small
// badge, a second line that loses its middle when short of room, a key mark
// while a secret is saved, and the enabled switch. A click, Return or Space
// opens the entry; the context menu's Delete and the Delete key remove it.
// Subclasses name the parts and turn the plain signals into typed ones.
class SettingsListRow : public QFrame
{
    Q_OBJECT

public:
    // Object names (the tests and style sheets find the parts by them) and
    // the texts that differ from list to list.
    struct Parts
    {
        QString row;
        QString name;
        QString badge;
        QString secondLine;
        QString keyMark;
        QString keyMarkTip;
        QString menu;
        QString deleteAction;
    };

    SettingsSwitch *enabledSwitch() const { return m_switch; }
    QString badgeText() const;
    bool showsKeyMark() const;

signals:
    void opened();
    void deleted();
    void enabledSwitched(bool enabled);

protected:
    SettingsListRow(const Parts &parts, const QString &name, const QString &badge, bool keyMarked, bool enabled,
                    QWidget *parent);

    // A mark after the name and badge (a pinned host key's shield).
    void addNameMark(QWidget *mark);
    // The full second line; what shows is shortened to the row's width.
    void setSecondLine(const QString &text);
    // Symbols drawn in the palette's colours, again on every palette change.
    // Subclasses call it once their own parts exist.
    virtual void paintSymbols();

    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSecondLine();

    Parts m_parts;
    QString m_secondLineText;
    QHBoxLayout *m_nameLine;
    QLabel *m_badge;
    QLabel *m_secondLine;
    QLabel *m_keyMark;
    SettingsSwitch *m_switch;
};
