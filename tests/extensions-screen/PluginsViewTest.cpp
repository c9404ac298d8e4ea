// The Plugins page over real stores: its counts, its rows and the reload
// when the install sheet closes.
#include "chrome/SettingsPalette.h"
#include "chrome/SettingsRow.h"
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "extensions-screen/InstallPluginView.h"
#include "extensions-screen/PluginsView.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/CustomCommandStore.h"
#include "extensions/HookStore.h"
#include "extensions/SkillsStore.h"
#include "mcp/MCPStore.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Fills real stores with known records and files, opens the page over them and compares the text
// its rows show. Hooks, commands and servers go in through their stores' upsert, while skills and
// roles are files written into a temporary project folder. SetUp opens that folder as the project
// and empties the saved lists. A test then adds its data and calls show(), which must come before
// count() or any other use of the view.
class PluginsViewTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    vantle::test::TestSettings stored;

    void SetUp() override
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // These lists are kept under keys outside the store objects, so entries from an earlier
        // test would add to the counts. The stores already exist when SetUp runs, and the load()
        // calls below make them read the emptied lists.
        for (const char *key : {HookStore::kList, CustomCommandStore::kList, MCPStore::kList})
            scopedDefaults().remove(QString::fromLatin1(key));
        hooks.load();
        commands.load();
        mcp.load();
    }
    void TearDown() override
    {
        // The page goes first, so it is not there to react while the lists and the project root
        // under it are taken away.
        view.reset();
        for (const char *key : {HookStore::kList, CustomCommandStore::kList, MCPStore::kList})
            scopedDefaults().remove(QString::fromLatin1(key));
        resetProjectRootForTesting();
    }

    // Builds a new page over the fixture's stores and makes it visible, so that mouse clicks have
    // a laid-out widget to land on. The palette is handed over once here; a later theme change has
    // to set it again.
    PluginsView &show()
    {
        view = std::make_unique<PluginsView>(
            PluginsView::Stores{{stored.settings, skills, roles, hooks}, mcp, commands}, theme);
        view->setPalette(settingsPalette(theme.palette()));
        view->resize(700, 640);
        view->show();
        return *view;
    }
    // The row is used without a null check, so the page must be shown and must have a row for this
    // id.
    QString count(SettingsPageId page) const { return view->row(page)->status(); }

    TempProject project;
    // Stays empty, so no skills or roles besides the project's own files can add to the counts.
    TempProject resources;
    SkillsStore skills{resources.path()};
    AgentRoleStore roles{resources.path()};
    // Members are built in the order they are declared, so this must stand above the stores that
    // take it.
    AccountScope accountScope;
    HookStore hooks{accountScope};
    CustomCommandStore commands{accountScope};
    MCPStore mcp{accountScope};
    ThemeStore theme{accountScope};
    std::unique_ptr<PluginsView> view;
};

TEST_F(PluginsViewTest, five_rows_count_every_skill_and_role_and_only_enabled_servers_commands_and_hooks)
{
    project.write(u"skills/a.md"_qs, "---\nname: a\n---\nA\n");
    project.write(u"skills/b.md"_qs, "---\nname: b\n---\nB\n");
    project.write(u".vantle/agents/r.md"_qs, "---\nname: r\n---\nR\n");
    // One enabled and one disabled entry of each kind tells the two ways of counting apart: a row
    // that counted everything would show 2 instead of 1. The disabled entry is added second, which
    // the last() below relies on.
    for (bool enabled : {true, false}) {
        Hook hook = Hook::made();
        hook.name = u"h"_qs;
        hook.prompt = u"p"_qs;
        hook.enabled = enabled;
        hooks.upsert(hook);
        CustomCommand command = CustomCommand::made();
        command.name = enabled ? u"on"_qs : u"off"_qs;
        command.prompt = u"p"_qs;
        command.enabled = enabled;
        commands.upsert(command);
        MCPServerConfig server;
        // The two servers share alias and address, so the new id is what keeps the second upsert
        // from being an update of the first.
        server.id = MCPServerConfig::newId();
        server.alias = u"s"_qs;
        server.url = u"https://mcp.example/a"_qs;
        server.enabled = enabled;
        mcp.upsert(server, std::nullopt);
    }
    show();

    const QList<std::pair<SettingsPageId, QString>> expected{{SettingsPageId::skills, u"2"_qs},
                                                             {SettingsPageId::mcp, u"1"_qs},
                                                             {SettingsPageId::customAgents, u"1"_qs},
                                                             {SettingsPageId::slashCommands, u"1"_qs},
                                                             {SettingsPageId::hooks, u"1"_qs}};
    for (const auto &[page, shown] : expected) {
        // Stops the test before count() would follow a null row.
        ASSERT_NE(view->row(page), nullptr) << settingsPageTitle(page).toStdString();
        EXPECT_EQ(count(page), shown) << settingsPageTitle(page).toStdString();
    }
    EXPECT_EQ(view->row(SettingsPageId::customAgents)->title(), u"Custom Agents"_qs);
    EXPECT_EQ(view->row(SettingsPageId::mcp)->title(), u"MCP Servers"_qs);
    EXPECT_EQ(view->row(SettingsPageId::skills)->accessibleDescription(),
              u"Reusable playbooks the agent loads on demand"_qs);

    // The last hook is the disabled one, so enabling it takes the count from 1 to 2 on the page
    // that is already open, with no second show().
    hooks.setEnabled(hooks.hooks().last().id, true);
    EXPECT_EQ(count(SettingsPageId::hooks), u"2"_qs) << "the counts follow the stores";

    QSignalSpy requested(view.get(), &PluginsView::pageRequested);
    QTest::mouseClick(view->row(SettingsPageId::slashCommands), Qt::LeftButton);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.first().first().value<SettingsPageId>(), SettingsPageId::slashCommands);
}

TEST_F(PluginsViewTest, closing_the_install_sheet_reloads_skills_and_roles_even_when_cancelled)
{
    show();
    EXPECT_EQ(count(SettingsPageId::skills), u"0"_qs);
    QTest::mouseClick(view->installButton(), Qt::LeftButton);
    InstallPluginView *sheet = view->installSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), u"Install from GitHub"_qs);
    // Written behind the stores' backs while the sheet is open, after the page has counted 0. The
    // sheet is then closed without installing, so the new counts come from the reload on closing.
    project.write(u"skills/new.md"_qs, "---\nname: new\n---\nN\n");
    project.write(u".vantle/agents/new.md"_qs, "---\nname: new\n---\nN\n");
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->installSheet() == nullptr; }));
    EXPECT_EQ(count(SettingsPageId::skills), u"1"_qs);
    EXPECT_EQ(count(SettingsPageId::customAgents), u"1"_qs);
}

// A picture of the page in a dark and a light theme, for a person to look
// at. Runs only when VANTLE_SCREENSHOT_DIR names a folder.
TEST_F(PluginsViewTest, screenshots_in_dark_and_light)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "set VANTLE_SCREENSHOT_DIR to take the pictures";
    project.write(u"skills/a.md"_qs, "---\nname: a\n---\nA\n");
    show();
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        view->setPalette(settingsPalette(theme.palette()));
        // Delivers the pending layout and repaint events, so the picture shows the new palette.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*view, u"plugins-page-"_qs + rawValue(look)));
    }
}

} // namespace
