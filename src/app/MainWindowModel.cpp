#include "app/MainWindowModel.h"

#include "core/AssignIfChanged.h"
#include "core/RawValueTable.h"
#include "config/SettingsTable.h"
#include "project/AppRouter.h"

#include <algorithm>

namespace {

const RawValueRow<MacPanel> PanelRows[]{
    {MacPanel::files, "files"},
    {MacPanel::sourceControl, "sourceControl"},
    {MacPanel::devices, "devices"},
    {MacPanel::assets, "assets"},
};

} // namespace

QString macPanelRawValue(MacPanel value)
{
    return rawValueIn(PanelRows, value);
}

std::optional<MacPanel> macPanelFromRawValue(const QString &raw)
{
    return valueForRaw(PanelRows, raw);
}

int tabForRoute(MacRoute route)
{
    switch (route) {
    case MacRoute::chat:
        return 0;
    case MacRoute::preview:
        return 1;
    case MacRoute::design:
        return 2;
    case MacRoute::settings:
        return 4;
    }
    return 0;
}

MacRoute routeForTab(int tab)
{
    switch (tab) {
    case 1:
        return MacRoute::preview;
    case 2:
        return MacRoute::design;
    case 4:
        return MacRoute::settings;
    default:
        return MacRoute::chat; // 3 (files) and anything else show the conversation
    }
}

MainWindowModel::MainWindowModel(AppRouter &router, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_router(router)
    , m_defaults(defaults)
{
    connect(&m_router, &AppRouter::tabChanged, this, &MainWindowModel::followTab);
    connect(&m_router, &AppRouter::fileCommandChanged, this, &MainWindowModel::followFileCommand);
    connect(&m_router, &AppRouter::helpRequestedChanged, this, &MainWindowModel::helpRequested);
}

void MainWindowModel::setRoute(std::optional<MacRoute> route)
{
    if (!assignIfChanged(m_route, route))
        return;
    emit routeChanged();
    if (route)
        m_router.setTab(tabForRoute(*route));
}

void MainWindowModel::selectRoute(MacRoute route)
{
    leaveActiveFile(std::nullopt, [this, route] {
        setActiveFileTabID(std::nullopt);
        setRoute(route);
    });
}

void MainWindowModel::followTab()
{
    // The files tab (also the notebook links) brings the Files panel, where
    // the request it carries is taken up.
    if (m_router.tab() == 3)
        setPanel(MacPanel::files);
    const MacRoute wanted = routeForTab(m_router.tab());
    if (m_route != wanted)
        setRoute(wanted);
    emit contentChanged();
}

void MainWindowModel::followFileCommand()
{
    if (m_router.fileCommand() && m_panel != MacPanel::files)
        setPanel(MacPanel::files);
}

void MainWindowModel::setPanel(std::optional<MacPanel> panel)
{
    if (assignIfChanged(m_panel, panel))
        emit panelChanged();
}

void MainWindowModel::togglePanel(MacPanel panel)
{
    setPanel(m_panel == panel ? std::nullopt : std::optional<MacPanel>(panel));
}

double MainWindowModel::panelWidth() const
{
    return SettingsTable::panelWidth.value(m_defaults);
}

void MainWindowModel::setPanelWidth(double width)
{
    SettingsTable::panelWidth.write(m_defaults, std::clamp(width, MinPanelWidth, MaxPanelWidth));
    emit panelWidthChanged();
}

double MainWindowModel::terminalHeight() const
{
    return SettingsTable::terminalHeight.value(m_defaults);
}

void MainWindowModel::setTerminalHeight(double height)
{
    SettingsTable::terminalHeight.write(m_defaults, std::clamp(height, MinTerminalHeight, MaxTerminalHeight));
    emit terminalHeightChanged();
}

void MainWindowModel::setTerminalOpen(bool open)
{
    if (assignIfChanged(m_terminalOpen, open))
        emit terminalOpenChanged();
}

void MainWindowModel::openFile(const QUrl &url)
{
    auto existing = std::find_if(m_openFiles.begin(), m_openFiles.end(),
                                 [&url](const OpenFileTab &tab) { return tab.url == url; });
    const std::optional<QUuid> next
        = existing == m_openFiles.end() ? std::optional<QUuid>(QUuid()) : std::optional<QUuid>(existing->id);
    leaveActiveFile(next, [this, url] {
        auto found = std::find_if(m_openFiles.begin(), m_openFiles.end(),
                                  [&url](const OpenFileTab &tab) { return tab.url == url; });
        if (found == m_openFiles.end()) {
            m_openFiles.append({QUuid::createUuid(), url});
            found = m_openFiles.end() - 1;
            emit openFilesChanged();
        }
        setActiveFileTabID(found->id);
    });
}

void MainWindowModel::selectFileTab(const QUuid &id)
{
    leaveActiveFile(id, [this, id] { setActiveFileTabID(id); });
}

void MainWindowModel::leaveActiveFile(std::optional<QUuid> next, std::function<void()> change)
{
    // Nothing shown goes away when no tab is in front or it stays in front.
    if (!m_leaveGuard || content() != Content::fileTab || next == m_activeFileTabID) {
        change();
        return;
    }
    m_leaveGuard(std::move(change));
}

void MainWindowModel::closeFile(const QUuid &id)
{
    if (m_activeFileTabID == id)
        leaveActiveFile(std::nullopt, [this, id] { applyCloseFile(id); });
    else
        applyCloseFile(id);
}

void MainWindowModel::applyCloseFile(const QUuid &id)
{
    const auto found
        = std::find_if(m_openFiles.begin(), m_openFiles.end(), [&id](const OpenFileTab &tab) { return tab.id == id; });
    if (found == m_openFiles.end())
        return;
    const qsizetype index = found - m_openFiles.begin();
    m_openFiles.removeAt(index);
    emit openFilesChanged();
    if (m_activeFileTabID != id)
        return;
    // The right neighbour takes over, else the new last tab, else none.
    if (index < m_openFiles.size())
        setActiveFileTabID(m_openFiles.at(index).id);
    else if (index > 0)
        setActiveFileTabID(m_openFiles.at(index - 1).id);
    else
        setActiveFileTabID(std::nullopt);
}

void MainWindowModel::setActiveFileTabID(std::optional<QUuid> id)
{
    if (!assignIfChanged(m_activeFileTabID, id))
        return;
    emit contentChanged();
    emit activeFileTabChanged();
}

std::optional<QUrl> MainWindowModel::activeFileUrl() const
{
    for (const OpenFileTab &tab : m_openFiles)
        if (tab.id == m_activeFileTabID)
            return tab.url;
    return std::nullopt;
}

MainWindowModel::Content MainWindowModel::content() const
{
    if (m_activeFileTabID) {
        const bool open = std::any_of(m_openFiles.begin(), m_openFiles.end(),
                                      [this](const OpenFileTab &tab) { return tab.id == *m_activeFileTabID; });
        if (open)
            return Content::fileTab;
    }
    switch (m_router.tab()) {
    case 1:
        return Content::preview;
    case 2:
        return Content::design;
    case 4:
        return Content::settings;
    default:
        return Content::conversation;
    }
}
