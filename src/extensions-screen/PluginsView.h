#pragma once

#include "chrome/SettingsForm.h"
#include "extensions/InstallPluginModel.h"
#include "settings/SettingsDestinations.h"

#include <QPointer>

class CustomCommandStore;
class InstallPluginView;
class MCPStore;
class SettingsRow;

// The "Plugins" page: the install-from-GitHub entry and one row per kind of
// extension with how many are in effect (skills and custom agents all,
// MCP servers, slash commands and hooks only the enabled ones). A row asks
// for its page; the counts follow the five stores. The project's skills and
// roles reload whenever the page shows and whenever the install sheet closes.
class PluginsView : public SettingsForm
{
    Q_OBJECT

public:
    struct Stores
    {
        InstallPluginModel::Stores install;
        MCPStore &mcp;
        CustomCommandStore &commands;
    };

    PluginsView(Stores stores, ThemeStore &theme, QWidget *parent = nullptr);

    SettingsRow *installButton() const { return m_install; }
    // The row that leads to `page`; null for a page without a row here.
    SettingsRow *row(SettingsPageId page) const;
    InstallPluginView *installSheet() const;

    void openInstallSheet();
    void reloadProjectExtensions();

signals:
    void pageRequested(SettingsPageId page);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCounts();

    Stores m_stores;
    ThemeStore &m_theme;
    SettingsRow *m_install;
    QList<std::pair<SettingsPageId, SettingsRow *>> m_rows;
    QPointer<InstallPluginView> m_sheet;
};
