// "/plugin", "/plugins", "/skills" and "/mcp" typed in the program's own
// window, with a loopback server standing in for GitHub.
#include "app/ContentView.h"
#include "app/InAppTest.h"
#include "app/MacRootView.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/SkillsStore.h"
#include "extensions-screen/InstallPluginView.h"
#include "extensions-screen/PluginsView.h"
#include "chrome/SettingsRow.h"
#include "chrome/SettingsSwitch.h"
#include "settings/SettingsView.h"
#include "extensions/MarketplaceStore.h"
#include "mcp/MCPStore.h"
#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "support/FakeGitHub.h"
#include "support/QtPrinters.h"

#include <QPushButton>
#include <QToolButton>

using namespace vantle::test;

namespace {

// Each test runs against a loopback server holding the repository o/r, whose marketplace file
// names two plugins. SetUp points the program's GitHub addresses there before a test opens the
// window, and TearDown puts them back.
class PluginsInApp : public InAppTest
{
protected:
    void SetUp() override
    {
        InAppTest::SetUp();
        // A failed ASSERT ends SetUp here with the GitHub addresses untouched; the test body is
        // then skipped, but TearDown still runs.
        ASSERT_TRUE(github.listen());
        github.addRepo(u"o"_qs, u"r"_qs);
        // The two entries differ in the shape of their source. foo gives a path inside this
        // repository, which resolves to the subpath plugins/foo, while nourl gives an object with
        // only a repo, which the first test expects to fail.
        github.addFile(
            u"o"_qs, u"r"_qs, u".claude-plugin/marketplace.json"_qs,
            R"({"plugins":[{"name":"foo","source":"./plugins/foo"},{"name":"nourl","source":{"repo":"a/b"}}]})");
        // Both addresses have to be changed before a test runs a command, or its lookups would go
        // to the public GitHub.
        appSettings().setGithubAPIBase(github.apiBase());
        appSettings().setGithubRawBase(github.rawBase());
        // A marketplace left in the stored list would break the first test, which expects exactly
        // one after its own add.
        scopedDefaults().remove(QString::fromLatin1(MarketplaceStore::kList));
    }
    void TearDown() override
    {
        InAppTest::TearDown();
        // The program's store is gone with it: a store of the test's own empties the list.
        MCPStore servers{beforeApp.scope};
        // The list is read again on each pass, so no iterator is held across a removal.
        while (!servers.servers().isEmpty())
            servers.remove(servers.servers().first().id);
        scopedDefaults().remove(QString::fromLatin1(MarketplaceStore::kList));
        // The loopback server dies with the fixture, so its address must not stay in the settings
        // for whatever runs next.
        appSettings().setGithubAPIBase(QStringLiteral("https://api.github.com"));
        appSettings().setGithubRawBase(QStringLiteral("https://raw.githubusercontent.com"));
    }

    // The card that answers the line, as HTML; empty when none came.
    static QString cardFor(TerminalView &screen, const QString &line)
    {
        // No card becomes an empty string, so a caller's text check fails in the ordinary way
        // instead of dereferencing null.
        const auto card = cardAnswering(screen, line);
        return card ? *card->html : QString();
    }

    // Settings → Agent Behaviour → Plugins, by clicks.
    PluginsView *openPluginsPage()
    {
        // The window must already be open: the tests call openScreen() first. Each step depends on
        // the click before it, and a missing page gives null for the caller to assert on.
        MacRootView *root = window->contentView()->rootView();
        QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:settings")), Qt::LeftButton);
        auto *settings = qobject_cast<SettingsView *>(root->currentContent());
        if (!settings)
            return nullptr;
        QTest::mouseClick(settings->row(SettingsPageId::behaviour), Qt::LeftButton);
        // The Plugins row is looked up only after the click on Agent Behaviour, and checked
        // because a click needs a real widget.
        if (!settings->row(SettingsPageId::plugins))
            return nullptr;
        QTest::mouseClick(settings->row(SettingsPageId::plugins), Qt::LeftButton);
        return qobject_cast<PluginsView *>(settings->currentPage());
    }

    // Adds one skill and one agent. The prefix is joined as it stands, so it must be empty or end
    // in a slash: "plugins/foo/" gives plugins/foo/skills/tidy/SKILL.md, and an empty one puts the
    // folders at the repository's root.
    void addPluginFiles(const QString &prefix)
    {
        github.addFile(u"o"_qs, u"r"_qs, prefix + u"skills/tidy/SKILL.md"_qs,
                       "---\nname: Tidy\ndescription: Keeps order\n---\nTidy up\n");
        github.addFile(u"o"_qs, u"r"_qs, prefix + u"agents/critic.md"_qs,
                       "---\nname: Critic\ndescription: Finds faults\n---\nCriticise.\n");
    }

    // As a member it is still there while TearDown closes the program.
    FakeGitHub github;
};

TEST_F(PluginsInApp, marketplace_commands_register_resolve_and_answer_with_cards)
{
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);

    // No alias is typed, so the marketplace takes the repository's name: o/r is registered as r.
    const QString registered = cardFor(*screen, u"/plugin marketplace add o/r"_qs);
    EXPECT_TRUE(registered.contains(u"github.com/o/r → <code>@r</code>"_qs)) << registered.toStdString();
    ASSERT_EQ(app->services().marketplaces().marketplaces().size(), 1);
    EXPECT_EQ(app->services().marketplaces().marketplaces().first().alias, u"r"_qs);

    // The capital R is deliberate: the alias was stored as r, and the lookup must ignore case.
    const QString opening = cardFor(*screen, u"/plugin install foo@R"_qs);
    EXPECT_TRUE(opening.contains(u"Opening install preview"_qs)) << opening.toStdString();
    const auto request = router().pluginInstallRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->pluginName, u"foo"_qs);
    // Owner and repository come from the marketplace, the rest from the plugin's source with its
    // leading "./" dropped: "./plugins/foo" ends as o/r/plugins/foo.
    EXPECT_EQ(request->ref.owner + u'/' + request->ref.repo + u'/' + request->ref.subpath, u"o/r/plugins/foo"_qs);

    EXPECT_TRUE(cardFor(*screen, u"/plugin install foo@nope"_qs).contains(u"Unknown marketplace"_qs));
    // Here the alias is known and only the plugin is not, so the answer names the plugins the
    // marketplace does have.
    EXPECT_TRUE(cardFor(*screen, u"/plugin install bar@r"_qs)
                    .contains(u"No plugin named \"bar\" in this marketplace. Available: foo, nourl."_qs));
    EXPECT_TRUE(cardFor(*screen, u"/plugin install nourl@r"_qs)
                    .contains(u"No .claude-plugin/marketplace.json found in this repo"_qs));
}

TEST_F(PluginsInApp, the_overview_cards_list_what_is_installed_with_stored_text_escaped)
{
    // The names hold markup on purpose, one from a project file and one from the server store, so
    // both paths into a card are tested.
    project.write(u"skills/tidy.md"_qs, "---\nname: <b>Tidy</b>\ndescription: Keeps order\n---\nbody\n");
    MCPServerConfig server;
    server.id = MCPServerConfig::newId();
    server.alias = u"<i>fs</i>"_qs;
    server.url = u"https://mcp.example/a"_qs;
    // Saved before the program starts, which reads it.
    MCPStore servers{beforeApp.scope};
    servers.upsert(server, std::nullopt);
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);

    const QString skills = cardFor(*screen, u"/skills"_qs);
    // Matching the whole cell proves that the name is escaped exactly once: raw markup would not
    // match, and neither would a second escaping, which turns &lt; into &amp;lt;.
    EXPECT_TRUE(skills.contains(u"<td class='cmd'>&lt;b&gt;Tidy&lt;/b&gt;</td>"_qs)) << skills.toStdString();
    const QString mcp = cardFor(*screen, u"/mcp"_qs);
    // Nothing above sets an enabled state, so 1/1 also shows that a server counts as enabled by
    // default.
    EXPECT_TRUE(mcp.contains(u"MCP servers — 1/1 enabled"_qs)) << mcp.toStdString();
    EXPECT_TRUE(mcp.contains(u"<td class='cmd'>&lt;i&gt;fs&lt;/i&gt;</td>"_qs));
    const QString plugins = cardFor(*screen, u"/plugins"_qs);
    EXPECT_TRUE(plugins.contains(u"<tr><td class='cmd'>Skills</td><td>1</td>"_qs)) << plugins.toStdString();
    EXPECT_TRUE(plugins.contains(u"<tr><td class='cmd'>MCP Servers</td><td>1</td>"_qs));
}

TEST_F(PluginsInApp, the_plugins_page_counts_and_an_install_from_github_raises_the_counts)
{
    addPluginFiles({});
    ASSERT_NE(openScreen(), nullptr);
    PluginsView *page = openPluginsPage();
    ASSERT_NE(page, nullptr);
    // The counts are taken before the install and compared by difference, so skills or agents
    // already present do not matter.
    const int skills = page->row(SettingsPageId::skills)->status().toInt();
    const int agents = page->row(SettingsPageId::customAgents)->status().toInt();
    for (SettingsPageId id : {SettingsPageId::skills, SettingsPageId::mcp, SettingsPageId::customAgents,
                              SettingsPageId::slashCommands, SettingsPageId::hooks})
        EXPECT_NE(page->row(id), nullptr) << settingsPageTitle(id).toStdString();

    QTest::mouseClick(page->installButton(), Qt::LeftButton);
    InstallPluginView *sheet = page->installSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->repoField(), u"o/r"_qs);
    QTest::mouseClick(sheet->fetchButton(), Qt::LeftButton);
    // The install button is tested for null first, because it need not exist until the fetch has
    // finished.
    ASSERT_TRUE(waitUntil([&] { return sheet->installButton() && !sheet->model().isLoading(); }, 20000));
    // Fetching alone does not allow an install; the consent switch has to be turned on first.
    EXPECT_FALSE(sheet->installButton()->isEnabled());
    QTest::mouseClick(sheet->consentSwitch(), Qt::LeftButton);
    ASSERT_TRUE(sheet->installButton()->isEnabled());
    QTest::mouseClick(sheet->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().installedSummary().has_value(); }, 20000));
    EXPECT_EQ(sheet->summaryLabel()->text(), u"Installed 1 skill(s), 1 agent(s) from github.com/o/r."_qs);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->installSheet() == nullptr; }));
    // The same page object is read as before the install, so its counts must rise without the page
    // being reopened.
    EXPECT_EQ(page->row(SettingsPageId::skills)->status().toInt(), skills + 1);
    EXPECT_EQ(page->row(SettingsPageId::customAgents)->status().toInt(), agents + 1);
}

TEST_F(PluginsInApp, plugin_install_in_the_console_opens_the_sheet_which_fetches_at_once)
{
    // The files go under plugins/foo/ because that is where the marketplace entry for foo points.
    addPluginFiles(u"plugins/foo/"_qs);
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // The order matters: foo@r resolves only once the marketplace r is registered. The cards are
    // ignored here, as the first test checks them.
    cardFor(*screen, u"/plugin marketplace add o/r"_qs);
    cardFor(*screen, u"/plugin install foo@r"_qs);
    ContentView *content = window->contentView();
    ASSERT_TRUE(waitUntil([&] { return content->pluginInstallSheet() != nullptr; }));
    InstallPluginView *sheet = content->pluginInstallSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->installButton() && !sheet->model().isLoading(); }, 20000));
    // One row for the skill and one for the agent, though nothing was typed or clicked in the
    // sheet.
    EXPECT_EQ(sheet->itemRows().size(), 2);

    const int requests = github.requestCount("/");
    QTest::mouseClick(sheet->startOverButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->repoField()->text().isEmpty());
    // Lets work that was only posted run before the requests are counted again.
    QCoreApplication::processEvents();
    EXPECT_EQ(github.requestCount("/"), requests) << "nothing fetched by itself";

    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return content->pluginInstallSheet() == nullptr; }));
    EXPECT_FALSE(router().pluginInstallRequest().has_value()) << "closing ends the request";
}

} // namespace
