#pragma once

#include <QWidget>

class QToolButton;
class TerminalViewModel;
class ThemeStore;

// The bar across the top of the conversation screen: History (when the
// project has saved conversations), Help and New chat.
class HeaderBar : public QWidget
{
    Q_OBJECT

public:
    HeaderBar(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent = nullptr);

    QToolButton *historyButton() const { return m_history; }
    QToolButton *helpButton() const { return m_help; }
    QToolButton *newChatButton() const { return m_newChat; }

signals:
    void historyRequested();
    void helpRequested();

private:
    void sync();
    void restyle();

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    QToolButton *m_history;
    QToolButton *m_help;
    QToolButton *m_newChat;
};
