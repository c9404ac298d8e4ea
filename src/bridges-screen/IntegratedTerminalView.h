#pragma once

#include <QWidget>

class TerminalRegistry;
class TerminalSession;
class TerminalWidget;

// One terminal of the panel: starts the user's shell in the working folder
// when made and registers it for the agent bridge; going away ends the shell
// (without waiting for it) and clears a registration that is still its own.
class IntegratedTerminalView : public QWidget
{
    Q_OBJECT

public:
    IntegratedTerminalView(const QString &workingDirectory, TerminalRegistry &terminals, QWidget *parent = nullptr);
    ~IntegratedTerminalView() override;

    QString workingDirectory() const { return m_workingDirectory; }
    TerminalSession &session() { return *m_session; }
    TerminalWidget &terminalWidget() { return *m_widget; }

private:
    QString m_workingDirectory;
    TerminalRegistry &m_terminals;
    TerminalSession *m_session;
    TerminalWidget *m_widget;
};
