#include "DispatcherTestSupport.h"

#include "console/ExtensionCards.h"
#include "project/AppRouter.h"
#include "extensions/MarketplaceStore.h"
#include "mcp/MCPStore.h"
#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "support/FakeGitHub.h"

namespace vantle::test {
namespace {

// "/plugin", "/plugins", "/mcp" and "/skills" end to end through a
// dispatcher, with a loopback server as GitHub.
class PluginCommandTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        DispatcherTest::SetUp();
        ASSERT_TRUE(github.listen());
        github.addRepo(u"m"_qs, u"market"_qs);
        github.addFile(
            u"m"_qs, u"market"_qs, u".claude-plugin/marketplace.json"_qs,
            R"({"plugins":[{"name":"foo","source":"./plugins/foo"},{"name":"bad","source":{"repo":"x/y"}}]})");
        scopedDefaults().remove(QString::fromLatin1(MarketplaceStore::kList));
        stores.marketplaces.load();
    }
    void TearDown() override
    {
        DispatcherTest::TearDown();
        scopedDefaults().remove(QString::fromLatin1(MarketplaceStore::kList));
        scopedDefaults().remove(QString::fromLatin1(MCPStore::kList));
        stores.marketplaces.load();
        stores.mcpServers.load();
    }

    ConsoleSnapshot snapshot() override
    {
        ConsoleSnapshot snapshot;
        snapshot.githubAPIBase = github.apiBase();
        snapshot.githubRawBase = github.rawBase();
        return snapshot;
    }

    // The card page of the line's reply, from its fragment on.
    QString fragment(const QString &line)
    {
        const QString page = pageOf(run(line));
        return page.mid(page.indexOf(u"<div class='steps'>"_qs));
    }

    FakeGitHub github;
};

TEST_F(PluginCommandTest, marketplaces_are_registered_and_listed)
{
    EXPECT_TRUE(fragment(u"/plugin"_qs).contains(u"<code>/plugin marketplace list</code>"_qs));
    const QString addUsage = u"<div class='steps'><div class='hd'>Plugin</div><p class='dim'>Usage: <code>/plugin "
                             "marketplace add owner/repo [alias]</code></p></div>"_qs;
    EXPECT_TRUE(fragment(u"/plugin marketplace"_qs).startsWith(addUsage));
    EXPECT_TRUE(fragment(u"/plugin marketplace add single"_qs).startsWith(addUsage));

    EXPECT_TRUE(
        fragment(u"/plugin marketplace o/r"_qs)
            .startsWith(
                u"<div class='steps'><div class='hd'>Marketplace registered</div><p class='dim'>github.com/o/r → "
                "<code>@r</code>. Try: <code>/plugin install &lt;name&gt;@r</code></p></div>"_qs));
    ASSERT_EQ(stores.marketplaces.marketplaces().size(), 1);
    EXPECT_EQ(stores.marketplaces.marketplaces().first().alias, u"r"_qs);

    fragment(u"/plugin marketplace add m/market <Mk>"_qs);
    fragment(u"/plugin marketplace add m/market <mk>"_qs);
    EXPECT_TRUE(
        fragment(u"/plugin marketplace list and more"_qs)
            .startsWith(
                u"<div class='steps'><div class='hd'>Marketplaces — 2</div><table><tr><td class='cmd'>r</td><td "
                "class='desc'>github.com/o/r</td></tr><tr><td class='cmd'>&lt;mk&gt;</td><td "
                "class='desc'>github.com/m/market</td></tr></table></div>"_qs));
    EXPECT_TRUE(
        fragment(u"/plugin Install x@y"_qs)
            .startsWith(
                u"<div class='steps'><div class='hd'>Plugin</div><p class='dim'>Unknown subcommand \"Install\". Usage: "
                "<code>/plugin install &lt;name&gt;@&lt;marketplace-alias&gt;</code> or <code>/plugin marketplace "
                "add|list</code></p></div>"_qs));
}

TEST_F(PluginCommandTest, install_resolves_the_plugin_and_sets_the_install_request)
{
    EXPECT_TRUE(fragment(u"/plugin install foo@mk"_qs).contains(u"Registered: none registered yet."_qs));
    stores.marketplaces.addOrReplace(u"m"_qs, u"market"_qs, u"mk"_qs);

    EXPECT_TRUE(
        fragment(u"/plugin install  foo @ MK "_qs)
            .startsWith(
                u"<div class='steps'><div class='hd'>Opening install preview</div><p class='dim'>Resolved \"foo\" in "
                "@MK — review and confirm in the sheet that just opened.</p></div>"_qs));
    const auto request = stores.router.pluginInstallRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->pluginName, u"foo"_qs);
    EXPECT_EQ(request->ref.owner, u"m"_qs);
    EXPECT_EQ(request->ref.subpath, u"plugins/foo"_qs);
    EXPECT_EQ(request->id, request->id.toUpper());
    stores.router.setPluginInstallRequest(std::nullopt);

    EXPECT_TRUE(
        fragment(u"/plugin install foo@other"_qs)
            .startsWith(
                u"<div class='steps'><div class='hd'>Unknown marketplace</div><p class='dim'>No marketplace named "
                "\"other\". Registered: mk. Add one: <code>/plugin marketplace add owner/repo other</code></p></div>"_qs));
    EXPECT_TRUE(
        fragment(u"/plugin install <nope>@mk"_qs)
            .startsWith(
                u"<div class='steps'><div class='hd'>Couldn't resolve plugin</div><p class='dim'>No plugin named "
                "\"&lt;nope&gt;\" in this marketplace. Available: foo, bad.</p></div>"_qs));
    EXPECT_TRUE(fragment(u"/plugin install bad@mk"_qs).contains(u"No .claude-plugin/marketplace.json found"_qs));
    EXPECT_TRUE(fragment(u"/plugin install foo"_qs).contains(u"Usage: <code>/plugin install"_qs));
    EXPECT_TRUE(fragment(u"/plugin install @mk"_qs).contains(u"Usage: <code>/plugin install"_qs));
    EXPECT_FALSE(stores.router.pluginInstallRequest().has_value()) << "no request for a failure";
}

TEST_F(PluginCommandTest, the_overview_cards_show_their_rows_with_stored_text_escaped)
{
    project.write(u"skills/tidy.md"_qs, "---\nname: <i>Tidy</i>\ndescription: Keeps <b>order</b>\n---\nbody\n");
    project.write(u"skills/bare.md"_qs, "---\nname: Bare\n---\n");
    MCPServerConfig local;
    local.id = MCPServerConfig::newId();
    local.alias = u"<b>fs</b>"_qs;
    local.transport = u"stdio"_qs;
    local.command = u"npx"_qs;
    MCPServerConfig remote;
    remote.id = MCPServerConfig::newId();
    remote.alias = u"docs"_qs;
    remote.url = u"https://example.com/mcp?a=1&b=2"_qs;
    remote.enabled = false;
    stores.mcpServers.upsert(local, std::nullopt);
    stores.mcpServers.upsert(remote, std::nullopt);

    const QString skills = fragment(u"/skills"_qs);
    EXPECT_TRUE(skills.startsWith(u"<div class='steps'><div class='hd'>skills — 2</div>"_qs));
    EXPECT_TRUE(skills.contains(u"<td class='cmd'>&lt;i&gt;Tidy&lt;/i&gt;</td><td class='desc'>Keeps "
                                "&lt;b&gt;order&lt;/b&gt;</td>"_qs));
    EXPECT_TRUE(skills.contains(u"<td class='cmd'>Bare</td><td class='desc'>(no description)</td>"_qs));

    const QString mcp = fragment(u"/mcp"_qs);
    EXPECT_TRUE(mcp.startsWith(u"<div class='steps'><div class='hd'>MCP servers — 1/2 enabled</div>"_qs));
    EXPECT_TRUE(mcp.contains(u"<tr><td>✅</td><td class='cmd'>&lt;b&gt;fs&lt;/b&gt;</td><td class='desc'>stdio "
                             "(laptop)<br><span class='dim'>npx </span></td></tr>"_qs));
    EXPECT_TRUE(mcp.contains(u"<tr><td>⏸</td><td class='cmd'>docs</td><td class='desc'>http<br><span "
                             "class='dim'>https://example.com/mcp?a=1&amp;b=2</span></td></tr>"_qs));

    const QString plugins = fragment(u"/plugins"_qs);
    EXPECT_TRUE(plugins.contains(u"<tr><td class='cmd'>Skills</td><td>2</td><td class='desc'>Playbooks loaded on "
                                 "demand</td></tr><tr><td class='cmd'>MCP Servers</td><td>1</td>"_qs));
    EXPECT_TRUE(plugins.contains(u"<td class='desc'>Live external tools & data</td>"_qs));
}

TEST(ExtensionCardsTest, empty_lists_give_their_fixed_cards_and_every_count_row)
{
    EXPECT_TRUE(ExtensionCards::mcpFragment({}).contains(u"No MCP servers configured."_qs));
    EXPECT_TRUE(ExtensionCards::skillsFragment({}).contains(u"\"save this as a skill\"."_qs));
    const QString overview = ExtensionCards::overviewFragment({});
    for (const QString &row : {u"Skills"_qs, u"MCP Servers"_qs, u"Custom Agents"_qs, u"Slash Commands"_qs, u"Hooks"_qs})
        EXPECT_TRUE(overview.contains(u"<td class='cmd'>"_qs + row + u"</td><td>0</td>"_qs)) << row.toStdString();
}

} // namespace
} // namespace vantle::test
