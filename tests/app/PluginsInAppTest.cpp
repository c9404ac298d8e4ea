// "/plugin", "/plugins", "/skills" and "/mcp" typed in the program's own
// window, with a loopback server standing in for GitHub.
#include "app/MainWindow.h"
#include "app/StartUpTasks.h"
#include "app/VantleAgentApp.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/TerminalView.h"
#include "core/AccountStore.h"
#include "core/AppRouter.h"
#include "core/ProjectStore.h"
#include "core/SettingsStore.h"
#include "extensions/MarketplaceStore.h"
#include "mcp/MCPStore.h"
#include "core/AccountScope.h"
#include "platform/UserDefaults.h"
#include "runtime/PythonBridge.h"
#include "support/FakeGitHub.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class PluginsInApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeRuntime::shared().setScript({});
        AppRouter::shared().resetForTesting();
        ProjectStore::resetSharedForTesting();
        AccountStore::shared().setSkipped(true);
        ASSERT_TRUE(github.listen());
        github.addRepo(u"o"_qs, u"r"_qs);
        github.addFile(
            u"o"_qs, u"r"_qs, u".claude-plugin/marketplace.json"_qs,
            R"({"plugins":[{"name":"foo","source":"./plugins/foo"},{"name":"nourl","source":{"repo":"a/b"}}]})");
        SettingsStore::shared().setGithubAPIBase(github.apiBase());
        SettingsStore::shared().setGithubRawBase(github.rawBase());
        scopedDefaults().remove(QString::fromLatin1(MarketplaceStore::kList));
        MarketplaceStore::shared().load();
    }
    void TearDown() override
    {
        app.reset();
        PythonBridge::shared().shutDown();
        while (!MCPStore::shared().servers().isEmpty())
            MCPStore::shared().remove(MCPStore::shared().servers().first().id);
        scopedDefaults().remove(QString::fromLatin1(MarketplaceStore::kList));
        MarketplaceStore::shared().load();
        SettingsStore::shared().setGithubAPIBase(QStringLiteral("https://api.github.com"));
        SettingsStore::shared().setGithubRawBase(QStringLiteral("https://raw.githubusercontent.com"));
        AccountStore::shared().setSkipped(false);
        AccountStore::shared().reloadForTesting();
        AppRouter::shared().resetForTesting();
        ProjectStore::resetSharedForTesting();
    }

    TerminalView *openScreen()
    {
        app = std::make_unique<VantleAgentApp>();
        MainWindow *window = app->showMainWindow();
        if (!waitUntil([&] { return app->startUpTasks()->projectTaskDone(); }, 15000))
            return nullptr;
        ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        auto *screen = window->findChild<TerminalView *>();
        if (!screen || !waitUntil([&] { return screen->isVisible(); }, 5000))
            return nullptr;
        return screen;
    }

    // Types the line and returns the card that answers it.
    static QString cardFor(TerminalView &screen, const QString &line)
    {
        TerminalViewModel &vm = screen.model();
        const qsizetype before = vm.lines().size();
        QLineEdit *field = screen.composer()->inputField();
        QTest::keyClicks(field, line);
        QTest::keyClick(field, Qt::Key_Return);
        const bool answered
            = waitUntil([&] { return vm.lines().size() > before && !vm.isRunning() && vm.lines().last().html; }, 60000);
        return answered ? *vm.lines().last().html : QString();
    }

    FakeGitHub github;
    TempProject project;
    std::unique_ptr<VantleAgentApp> app;
};

TEST_F(PluginsInApp, marketplace_commands_register_resolve_and_answer_with_cards)
{
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);

    const QString registered = cardFor(*screen, u"/plugin marketplace add o/r"_qs);
    EXPECT_TRUE(registered.contains(u"github.com/o/r → <code>@r</code>"_qs)) << registered.toStdString();
    ASSERT_EQ(MarketplaceStore::shared().marketplaces().size(), 1);
    EXPECT_EQ(MarketplaceStore::shared().marketplaces().first().alias, u"r"_qs);

    const QString opening = cardFor(*screen, u"/plugin install foo@R"_qs);
    EXPECT_TRUE(opening.contains(u"Opening install preview"_qs)) << opening.toStdString();
    const auto request = AppRouter::shared().pluginInstallRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->pluginName, u"foo"_qs);
    EXPECT_EQ(request->ref.owner + u'/' + request->ref.repo + u'/' + request->ref.subpath, u"o/r/plugins/foo"_qs);

    EXPECT_TRUE(cardFor(*screen, u"/plugin install foo@nope"_qs).contains(u"Unknown marketplace"_qs));
    EXPECT_TRUE(cardFor(*screen, u"/plugin install bar@r"_qs)
                    .contains(u"No plugin named \"bar\" in this marketplace. Available: foo, nourl."_qs));
    EXPECT_TRUE(cardFor(*screen, u"/plugin install nourl@r"_qs)
                    .contains(u"No .claude-plugin/marketplace.json found in this repo"_qs));
}

TEST_F(PluginsInApp, the_overview_cards_list_what_is_installed_with_stored_text_escaped)
{
    project.write(u"skills/tidy.md"_qs, "---\nname: <b>Tidy</b>\ndescription: Keeps order\n---\nbody\n");
    MCPServerConfig server;
    server.id = MCPServerConfig::newId();
    server.alias = u"<i>fs</i>"_qs;
    server.url = u"https://mcp.example/a"_qs;
    MCPStore::shared().upsert(server, std::nullopt);
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);

    const QString skills = cardFor(*screen, u"/skills"_qs);
    EXPECT_TRUE(skills.contains(u"<td class='cmd'>&lt;b&gt;Tidy&lt;/b&gt;</td>"_qs)) << skills.toStdString();
    const QString mcp = cardFor(*screen, u"/mcp"_qs);
    EXPECT_TRUE(mcp.contains(u"MCP servers — 1/1 enabled"_qs)) << mcp.toStdString();
    EXPECT_TRUE(mcp.contains(u"<td class='cmd'>&lt;i&gt;fs&lt;/i&gt;</td>"_qs));
    const QString plugins = cardFor(*screen, u"/plugins"_qs);
    EXPECT_TRUE(plugins.contains(u"<tr><td class='cmd'>Skills</td><td>1</td>"_qs)) << plugins.toStdString();
    EXPECT_TRUE(plugins.contains(u"<tr><td class='cmd'>MCP Servers</td><td>1</td>"_qs));
}

} // namespace
