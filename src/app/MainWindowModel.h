#pragma once

#include "config/SettingsTable.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class AppRouter;
class UserDefaults;

// The main window's routes, side panels and open file tabs.
enum class MacRoute { chat, preview, design, settings };
enum class MacPanel { files, sourceControl, devices, assets };

QString macPanelRawValue(MacPanel panel);
std::optional<MacPanel> macPanelFromRawValue(const QString &raw);
int tabForRoute(MacRoute route);
MacRoute routeForTab(int tab);

struct OpenFileTab
{
    QUuid id;
    QUrl url;
    bool operator==(const OpenFileTab &) const = default;
};

// The state of the main window without its widgets: the route kept in step
// with the router's tab, the side panel, the panel width and terminal height
// (standard defaults), the terminal toggle and the open file tabs.
class MainWindowModel : public QObject
{
    Q_OBJECT

public:
    static constexpr auto PanelWidthKey = SettingsTable::panelWidth.key();
    static constexpr auto TerminalHeightKey = SettingsTable::terminalHeight.key();
    static constexpr double DefaultPanelWidth = SettingsTable::panelWidth.fallbackConstant();
    static constexpr double MinPanelWidth = 220;
    static constexpr double MaxPanelWidth = 560;
    static constexpr double DefaultTerminalHeight = SettingsTable::terminalHeight.fallbackConstant();
    static constexpr double MinTerminalHeight = 120;
    static constexpr double MaxTerminalHeight = 600;

    // The pane sizes live in `defaults` (the standard suite); both outlive the model.
    MainWindowModel(AppRouter &router, UserDefaults &defaults, QObject *parent = nullptr);

    std::optional<MacRoute> route() const { return m_route; }
    void setRoute(std::optional<MacRoute> route);
    // A route button: selects the route and leaves any active file tab.
    void selectRoute(MacRoute route);

    std::optional<MacPanel> panel() const { return m_panel; }
    void setPanel(std::optional<MacPanel> panel);
    void togglePanel(MacPanel panel);

    double panelWidth() const;
    void setPanelWidth(double width);
    double terminalHeight() const;
    void setTerminalHeight(double height);

    bool terminalOpen() const { return m_terminalOpen; }
    void setTerminalOpen(bool open);

    const QList<OpenFileTab> &openFiles() const { return m_openFiles; }
    std::optional<QUuid> activeFileTabID() const { return m_activeFileTabID; }
    // The active tab's file, none while no tab is active.
    std::optional<QUrl> activeFileUrl() const;
    // Opens a file as a tab (the one already open for its URL, else a new
    // one at the end) and makes it active.
    void openFile(const QUrl &url);
    // Closes a tab; when it was active its right neighbour, else its left
    // one, takes over, and with no tabs left none is active.
    void closeFile(const QUuid &id);
    // A press on a tab.
    void selectFileTab(const QUuid &id);
    void setActiveFileTabID(std::optional<QUuid> id);

    // Asked before an operation takes the active file's view away (another
    // tab, a closed tab, a route button): it calls `proceed` when the view
    // may go, later or never (the user kept the edits). Without a guard the
    // operations go ahead at once.
    using LeaveGuard = std::function<void(std::function<void()> proceed)>;
    void setFileLeaveGuard(LeaveGuard guard) { m_leaveGuard = std::move(guard); }

    // What the main column shows: the active file tab, else the router's tab.
    enum class Content { fileTab, conversation, preview, design, settings };
    Content content() const;

signals:
    void routeChanged();
    void panelChanged();
    void panelWidthChanged();
    void terminalHeightChanged();
    void terminalOpenChanged();
    void openFilesChanged();
    void contentChanged();
    // Another tab, or none, became the active one.
    void activeFileTabChanged();
    void helpRequested();

private:
    void followTab();
    // Runs `change` through the leave guard when it would replace the shown view.
    void leaveActiveFile(std::optional<QUuid> next, std::function<void()> change);
    void applyCloseFile(const QUuid &id);
    void followFileCommand();

    AppRouter &m_router;
    UserDefaults &m_defaults;
    std::optional<MacRoute> m_route = MacRoute::chat;
    std::optional<MacPanel> m_panel;
    bool m_terminalOpen = false;
    QList<OpenFileTab> m_openFiles;
    std::optional<QUuid> m_activeFileTabID;
    LeaveGuard m_leaveGuard;
};
