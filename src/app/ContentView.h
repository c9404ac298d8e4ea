#pragma once

#include "conversation-model/ConversationServices.h"

#include "app/MacRootView.h"
#include "diagnostics-screen/BugReportReviewView.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

class InstallPluginView;
class MacRootView;
class QDialog;
class QStackedLayout;
class ThemeStore;

// The whole content of the window: the main window when the user is signed
// in or chose to go on without an account, the sign-in page otherwise.
// Switching replaces the other view entirely.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    // Follows the program's theme (views.services), else views.theme.
    ContentView(ConversationServices services, MainWindowViews views, QWidget *parent = nullptr);
    // The window's end is a clean one: no sentinel is left for the next
    // crash reporter to take for a lost session.
    ~ContentView() override;

    MacRootView *rootView() const { return m_root; }
    QWidget *signInView() const { return m_signIn; }
    // The window's request hub its menus post to.
    AppRouter &router() const { return *m_services.router; }

    // A URL the desktop handed to the program: a notebook file opens in the
    // notebook sheet, a deep link selects its area, anything else is ignored.
    void handleOpenURL(const QUrl &url);

    static constexpr auto CrashAlertTitle = "VantleAgent stopped unexpectedly last time";
    static constexpr auto CrashAlertMessage
        = "The AI can read the crash details and the app log (secrets removed) to explain what happened. If it's a "
          "bug in VantleAgent, you'll get a report to review before anything is sent.";
    // The crash alert and the bug-report sheet while they are up.
    QMessageBox *crashAlert() const { return m_crashAlert; }
    BugReportReviewView *bugReportSheet() const { return m_bugReport; }
    // The sheet of the notebook the router holds, while it is shown.
    QDialog *notebookSheet() const { return m_notebookSheet; }
    // The install sheet of the router's plugin-install request, while it is shown.
    InstallPluginView *pluginInstallSheet() const;

private:
    bool showsMainWindow() const;
    void chooseContent();
    void retire(QWidget *old);
    void watchCrashes();
    void updateCrashAlert();
    void answerCrashAlert(bool diagnose);
    void updateBugReportSheet();
    // Shows the router's opened notebook in a sheet; the sheet going sets it to none.
    void showOpenedNotebook();
    // Shows the router's plugin-install request in the install sheet; the sheet going sets it to none.
    void updatePluginInstallSheet();

    ConversationServices m_services;
    MainWindowViews m_views;
    ThemeStore &m_theme;
    QStackedLayout *m_stack;
    QPointer<MacRootView> m_root;
    QPointer<QWidget> m_signIn;
    QPointer<QMessageBox> m_crashAlert;
    QPointer<BugReportReviewView> m_bugReport;
    QPointer<QDialog> m_notebookSheet;
    QString m_notebookSheetId;
    QPointer<InstallPluginView> m_pluginInstall;
    QString m_pluginInstallId;
};
