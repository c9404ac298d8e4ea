#pragma once

#include "extensions/Hook.h"

#include <QFrame>

class QLabel;
class SettingsSwitch;

// One hook on the hooks page: its name, the event and the prompt on one
// line each, then the enabled switch. A click opens the hook; the context
// menu's Delete and the Delete key remove it at once.
class HookRow : public QFrame
{
    Q_OBJECT

public:
    explicit HookRow(const Hook &hook, QWidget *parent = nullptr);

    const Hook &hook() const { return m_hook; }
    SettingsSwitch *enabledSwitch() const { return m_switch; }
    QLabel *promptLabel() const { return m_prompt; }

signals:
    void openRequested(const Hook &hook);
    void deleteRequested(const QString &id);
    void enabledToggled(const QString &id, bool enabled);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPrompt();

    Hook m_hook;
    QLabel *m_prompt;
    SettingsSwitch *m_switch;
};
