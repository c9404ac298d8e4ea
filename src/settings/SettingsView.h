#pragma once

#include "settings/SettingsDestinations.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class AccountStore;
class FullScreenHTML;
class QLabel;
class QStackedWidget;
class QToolButton;
class SettingsForm;
class SettingsPageActions;
class SettingsRow;
class SettingsStore;
class ThemeStore;
class UsageStore;

// The settings screen: a navigation stack whose root is the grouped list of
// pages, with a bar holding the back control and the current title. It draws
// the Agent Behaviour, Connections, Diagnostics and About & Legal pages, the
// Appearance and General pages; the other pages come from `destinations`.
// It owns the transient page actions every page shares and presents the
// local-server help sheets while their flags are set. The main window makes
// a new one each time the settings route is entered, so it always starts at
// the list. Every status follows its store at once.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    SettingsView(SettingsStore &settings, ThemeStore &theme, UsageStore &usage, AccountStore &account,
                 SettingsDestinations destinations, QWidget *parent = nullptr);
    ~SettingsView() override;

    SettingsPageActions &actions() { return *m_actions; }
    SettingsPageContext &context() { return m_context; }

    // Shows `page` above the current one under `title`; the window owns it.
    void push(QWidget *page, const QString &title);
    // Back to the page below; nothing at the list.
    void pop();
    // Pushes the page a row leads to.
    void open(SettingsPageId page);
    // The page a row pushes, made anew.
    QWidget *destination(SettingsPageId page);

    int depth() const;
    QWidget *currentPage() const;
    QString currentTitle() const;
    QWidget *pageList() const { return m_list; }
    QToolButton *backButton() const { return m_back; }
    // The row of the list or of the current page that leads to `page`.
    SettingsRow *row(SettingsPageId page) const;
    SettingsRow *accountRow() const { return m_accountRow; }
    // The open help sheet, if any.
    FullScreenHTML *helpSheet() const;

private:
    QWidget *buildPageList();
    QWidget *pageFrame(const QString &title, const std::function<void(SettingsForm &)> &fill);
    QWidget *behaviourPage();
    QWidget *connectionsPage();
    QWidget *diagnosticsPage();
    QWidget *aboutPage();
    SettingsRow *linkRow(SettingsPageId page, const char *symbol);
    SettingsRow *statusRow(SettingsPageId page, const char *symbol);
    void addSlotSections(SettingsSectionSlot slot, SettingsForm &form);
    // The account row: name line and picture, then the running cost.
    void showAccount();
    void showRunningCost();
    void showHelpSheet(bool show, const QString &topic);
    void applyTheme();
    void showNavigation();

    SettingsStore &m_settings;
    ThemeStore &m_theme;
    UsageStore &m_usage;
    AccountStore &m_account;
    SettingsDestinations m_destinations;
    SettingsPageActions *m_actions;
    SettingsPageContext m_context;
    QWidget *m_bar;
    QToolButton *m_back;
    QLabel *m_title;
    QStackedWidget *m_stack;
    QWidget *m_list;
    QStringList m_titles;
    SettingsRow *m_accountRow = nullptr;
    QPointer<FullScreenHTML> m_helpSheet;
    // The status rows' refreshes, run after every step back.
    struct StatusRefresh
    {
        QPointer<SettingsRow> row;
        std::function<void()> refresh;
    };
    QList<StatusRefresh> m_statusRefreshes;
};
