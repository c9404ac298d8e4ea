#pragma once

#include "conversation-model/ConversationServices.h"

#include "app/MacRootView.h"

#include <QPointer>
#include <QWidget>

class MacRootView;
class QDialog;
class QStackedLayout;

// The whole content of the window: the main window when the user is signed
// in or chose to go on without an account, the sign-in page otherwise.
// Switching replaces the other view entirely.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    ContentView(ConversationServices services, MainWindowViews views, QWidget *parent = nullptr);

    MacRootView *rootView() const { return m_root; }
    QWidget *signInView() const { return m_signIn; }

    // A URL the desktop handed to the program: a notebook file opens in the
    // notebook sheet, a deep link selects its area, anything else is ignored.
    void handleOpenURL(const QUrl &url);

    // The sheet of the notebook the router holds, while it is shown.
    QDialog *notebookSheet() const { return m_notebookSheet; }

private:
    void chooseContent();
    void retire(QWidget *old);
    // Shows the router's opened notebook in a sheet; the sheet going sets it to none.
    void showOpenedNotebook();

    ConversationServices m_services;
    MainWindowViews m_views;
    QStackedLayout *m_stack;
    QPointer<MacRootView> m_root;
    QPointer<QWidget> m_signIn;
    QPointer<QDialog> m_notebookSheet;
    QString m_notebookSheetId;
};
