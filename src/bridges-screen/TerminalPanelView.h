#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

class IntegratedTerminalView;
class TerminalRegistry;
class QVBoxLayout;

// The terminal at the bottom of the main window: a "TERMINAL" header with a
// New Terminal button, a divider, and the terminal itself. New Terminal
// replaces the terminal with a fresh shell in the same folder.
class TerminalPanelView : public QWidget
{
    Q_OBJECT

public:
    TerminalPanelView(const QString &workingDirectory, TerminalRegistry &terminals, QWidget *parent = nullptr);

    QUuid sessionID() const { return m_sessionID; }
    IntegratedTerminalView *terminal() const;
    void newTerminal();

    // The height the panel asks its layout for; a layout short of room may
    // give it less.
    void setPreferredHeight(int height);
    QSize sizeHint() const override;

signals:
    void sessionChanged();

private:
    QString m_workingDirectory;
    TerminalRegistry &m_terminals;
    QUuid m_sessionID;
    QVBoxLayout *m_layout;
    QPointer<IntegratedTerminalView> m_terminal;
    int m_preferredHeight = 0;
};
