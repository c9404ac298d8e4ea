#pragma once

#include <QToolBar>

class QToolButton;
class ThemeStore;

// The bar across the top of the main window's detail column: the provider
// status in the middle, then the usage badge, the account menu, Help and New
// Conversation. The three status places stay empty until their views are
// added with addWidget-style calls on their holders.
class MainWindowToolbar : public QToolBar
{
    Q_OBJECT

public:
    explicit MainWindowToolbar(ThemeStore &theme, QWidget *parent = nullptr);

    QWidget *providerStatusHolder() const { return m_providerStatus; }
    QWidget *usageBadgeHolder() const { return m_usageBadge; }
    QWidget *accountMenuHolder() const { return m_accountMenu; }
    QToolButton *helpButton() const { return m_help; }
    QToolButton *newConversationButton() const { return m_newConversation; }

signals:
    void helpRequested();
    void newConversationRequested();

private:
    QWidget *addHolder(const QString &objectName);
    void restyle();

    ThemeStore &m_theme;
    QWidget *m_providerStatus;
    QWidget *m_usageBadge;
    QWidget *m_accountMenu;
    QToolButton *m_help;
    QToolButton *m_newConversation;
};
