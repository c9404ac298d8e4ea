#pragma once

#include "bridges/TerminalPanelView.h"
#include "conversation-model/ConversationServices.h"

#include <QPointer>
#include <QWidget>

class MainWindowModel;
class TerminalViewModel;
class QSplitter;
class QStackedWidget;
class QTabBar;
class SettingsView;
class VerticalResizeHandle;

// The main window's content once the user is signed in or skipped sign-in:
// the route rail, an optional side panel, and the main column with file tabs,
// the current route's screen and the terminal.
class MacRootView : public QWidget
{
    Q_OBJECT

public:
    explicit MacRootView(ConversationServices services, QWidget *parent = nullptr);

    MainWindowModel &model() { return *m_model; }
    // The window's conversation: made once with the view and kept for its
    // life, so a run goes on while other routes are shown.
    TerminalViewModel &chatVM() { return *m_chatVM; }
    // The widget shown in the main column right now.
    QWidget *currentContent() const;
    QWidget *currentPanel() const;
    // The terminal panel while the terminal is open.
    TerminalPanelView *terminalPanel() const { return m_terminalPanel; }
    VerticalResizeHandle *terminalHandle() const { return m_terminalHandle; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The rail's New Conversation: a fresh conversation on the chat route; an
    // active file tab stays in front.
    void startNewConversation();
    // Open Project from the File menu: asks for a folder and opens it, unless
    // an agent run would be cut off.
    void chooseProjectFolder();
    void showContent();
    void showPanel();
    void showTerminal();
    void showFileTabs();
    // A fresh settings screen each time the route is entered, so it starts at
    // its list; leaving the route drops it.
    void showSettings(bool shown);

    MainWindowModel *m_model;
    TerminalViewModel *m_chatVM;
    QSplitter *m_horizontal;
    QStackedWidget *m_panelStack;
    QTabBar *m_fileTabs;
    QStackedWidget *m_contentStack;
    VerticalResizeHandle *m_terminalHandle;
    QPointer<TerminalPanelView> m_terminalPanel;
    QPointer<SettingsView> m_settings;
    bool m_shownOnce = false;
};
