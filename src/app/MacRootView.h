#pragma once

#include "app/MainWindowModel.h"
#include "app/MainWindowViews.h"
#include "bridges-screen/TerminalPanelView.h"
#include "conversation-model/ConversationServices.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class FullScreenHTML;
class MainWindowModel;
class MainWindowToolbar;
class SidePanel;
class TerminalViewModel;
class QStackedWidget;
class FileTabStrip;
class SettingsView;
class ResizeHandle;
class ThemeStore;

// The main window's content once the user is signed in or skipped sign-in:
// the route rail, an optional side panel, and the main column with the
// toolbar, file tabs, the current route's screen and the terminal.
class MacRootView : public QWidget
{
    Q_OBJECT

public:
    // The window's views follow `theme`, else the program's (views.services),
    // else views.theme.
    explicit MacRootView(ConversationServices services, MainWindowViews views = {}, QWidget *parent = nullptr,
                         ThemeStore *theme = nullptr);

    ~MacRootView() override;

    ThemeStore &theme() const { return m_theme; }

    MainWindowModel &model() { return *m_model; }
    // The window's conversation: made once with the view and kept for its
    // life, so a run goes on while other routes are shown.
    TerminalViewModel &chatVM() { return *m_chatVM; }
    // The widget shown in the main column right now.
    QWidget *currentContent() const;
    // The open panel's hosted view, or null.
    QWidget *currentPanel() const;
    // The terminal panel while the terminal is open.
    TerminalPanelView *terminalPanel() const { return m_terminalPanel; }
    ResizeHandle *terminalHandle() const { return m_terminalHandle; }

    SidePanel *sidePanel() const { return m_sidePanel; }
    FileTabStrip *fileTabStrip() const { return m_fileTabs; }
    // The active file tab's view while one is in front.
    QWidget *fileView() const { return m_fileView; }
    MainWindowToolbar *toolbar() const { return m_toolbar; }

    // The help action of the toolbar, the Help menu and the conversation's
    // header: fetches the page from the conversation's console and shows it in
    // the help sheet. Each call fetches; the sheet shows the page that came last.
    QCoro::Task<> runHelpAction();
    bool showHelp() const { return !m_helpSheet.isNull(); }
    QString helpHTML() const { return m_helpHTML; }
    FullScreenHTML *helpSheet() const;

    // The account menu's sheets; the flag follows the sheet.
    void setShowProfile(bool show);
    bool showProfile() const { return !m_profileSheet.isNull(); }
    void setShowLogin(bool show);
    bool showLogin() const { return !m_loginSheet.isNull(); }

    // Sign Out: the conversation is saved and a running turn ends as Stop
    // ends it, before the account store lets the main window go.
    void prepareForSignOut();
    // Asks Save / Discard / Cancel while the shown file view has unsaved
    // edits; calls `proceed` unless the user cancels or the save failed.
    // Switching and closing tabs and the route buttons go through it; Sign
    // Out must ask it before it lets the window go.
    void confirmLeavingFile(std::function<void()> proceed);

signals:
    void showHelpChanged();
    void showProfileChanged();
    void showLoginChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The rail's New Conversation: a fresh conversation on the chat route; an
    // active file tab stays in front.
    void startNewConversation();
    // The provider status, usage badge and account menu in the toolbar.
    void addToolbarStatus(ThemeStore &theme);
    void showContent();
    void showPanel();
    void applyPanelWidth();
    void showTerminal();
    void showFileTabs();
    // The active tab's view, made afresh each time another tab comes in front.
    void showFileView();
    void closeActiveFileView();
    // A fresh settings screen each time the route is entered, so it starts at
    // its list; leaving the route drops it.
    void showSettings(bool shown);
    void showHelpPage(const QString &html);
    QWidget *makePanelView(MacPanel panel);
    QPointer<QDialog> presentSheet(const MainWindowViews::SheetMaker &maker, std::function<void()> gone);
    void followProjectForm();

    MainWindowViews m_views;
    ThemeStore &m_theme;
    MainWindowModel *m_model;
    TerminalViewModel *m_chatVM;
    MainWindowToolbar *m_toolbar;
    SidePanel *m_sidePanel;
    ResizeHandle *m_resizeHandle;
    FileTabStrip *m_fileTabs;
    QWidget *m_fileTabsDivider;
    QPointer<QWidget> m_fileView;
    std::optional<QUuid> m_shownFileTab;
    QStackedWidget *m_contentStack;
    ResizeHandle *m_terminalHandle;
    QPointer<TerminalPanelView> m_terminalPanel;
    QPointer<SettingsView> m_settings;
    QString m_helpHTML;
    QPointer<FullScreenHTML> m_helpSheet;
    QPointer<QDialog> m_profileSheet;
    QPointer<QDialog> m_loginSheet;
    QPointer<QDialog> m_projectFormSheet;
    std::optional<MacPanel> m_hostedPanel;
    bool m_shownOnce = false;
};
