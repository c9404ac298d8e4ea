/*
 * Renders what extends the agent as HTML cards in two layers. The fragment functions turn plain
 * values into a titled block through ConsoleText::stepsFragment, and the card functions gather
 * those values and wrap the block in a page with cardPage. Servers, commands and hooks come from
 * the window state, while skills and roles are read for the project root on each call.
 */
#include "console/ExtensionCards.h"

#include "console/ConsoleText.h"
#include "console/ConsoleWindowState.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/SkillsStore.h"
#include "project/ProjectRoot.h"
#include "runtime/CardPage.h"

#include <algorithm>
#include <tuple>

namespace {

// Works on a list whose entries have an accessible `enabled` field, which lets servers, commands
// and hooks share one count.
template<typename List>
int enabledCount(const List &list)
{
    return int(std::count_if(list.cbegin(), list.cend(), [](const auto &entry) { return entry.enabled; }));
}

} // namespace

QString ExtensionCards::overviewFragment(const Counts &counts)
{
    // These names and descriptions are literals, so they go into the markup unescaped; a stored
    // text added here would need escapeHTML.
    const QList<std::tuple<const char *, int, const char *>> rows{
        {"Skills", counts.skills, "Playbooks loaded on demand"},
        {"MCP Servers", counts.mcpServers, "Live external tools & data"},
        {"Custom Agents", counts.agentRoles, "Specialized sub-task personas"},
        {"Slash Commands", counts.slashCommands, "Shortcuts like /deploy"},
        {"Hooks", counts.hooks, "Prompts fired at a lifecycle point"},
    };
    QString table;
    for (const auto &[name, count, description] : rows)
        table += u"<tr><td class='cmd'>"_qs + QString::fromUtf8(name) + u"</td><td>"_qs + QString::number(count)
                 + u"</td><td class='desc'>"_qs + QString::fromUtf8(description) + u"</td></tr>"_qs;
    return ConsoleText::stepsFragment(u"Plugins"_qs, u"\n  <table>"_qs + table
                                                         + u"</table>\n  <p class='dim'>Manage all of these in "
                                                           "<b>Settings → Plugins</b>.</p>\n"_qs);
}

QString ExtensionCards::mcpFragment(const QList<MCPServerConfig> &servers)
{
    // An empty list gets an explanation of how to add a server in place of a table without rows.
    if (servers.isEmpty())
        return ConsoleText::stepsFragment(
            u"MCP servers"_qs,
            u"\n  <p class='dim'>No MCP servers configured. Add one in\n  <b>Settings → Connections (MCP)</b> to give "
            "the agent extra tools\n  (GitHub, docs, filesystem, hosted tool servers…). Remote HTTP\n  servers run "
            "on-device; local stdio servers run on your connected\n  laptop. Tools appear to the agent as\n  "
            "<code>mcp__&lt;alias&gt;__&lt;tool&gt;</code>.</p>\n"_qs);
    QString rows;
    for (const MCPServerConfig &server : servers) {
        // A transport other than `stdio` is treated as remote: the row reads `http` and shows the
        // URL. A local server shows its command line, so the command `npx` with the arguments `-y
        // tool` reads `npx -y tool`.
        const bool local = server.transport == u"stdio";
        const QString kind = local ? u"stdio (laptop)"_qs : u"http"_qs;
        const QString target = local ? server.command + u' ' + server.argsText : server.url;
        // Disabled servers stay in the table with a pause mark, so the rows can outnumber the
        // enabled count in the title.
        rows += u"<tr><td>"_qs + (server.enabled ? u"✅"_qs : u"⏸"_qs) + u"</td><td class='cmd'>"_qs
                + escapeHTML(server.alias) + u"</td><td class='desc'>"_qs + escapeHTML(kind)
                + u"<br><span class='dim'>"_qs + escapeHTML(target) + u"</span></td></tr>"_qs;
    }
    // With three servers of which two are enabled, the title ends in `2/3 enabled`.
    return ConsoleText::stepsFragment(
        u"MCP servers — "_qs + QString::number(enabledCount(servers)) + u'/' + QString::number(servers.size())
            + u" enabled"_qs,
        u"\n  <table>"_qs + rows
            + u"</table>\n  <p class='dim'>Tools appear to the agent as\n  <code>mcp__&lt;alias&gt;__&lt;tool&gt;"
              "</code>. Just ask the agent in\n  plain language — it calls the tool itself; you don't type the "
              "tool\n  name. Manage servers in Settings → Connections (MCP).</p>\n"_qs);
}

QString ExtensionCards::skillsFragment(const QList<SkillFile> &skills)
{
    if (skills.isEmpty())
        return ConsoleText::stepsFragment(
            u"skills"_qs,
            u"\n  <p class='dim'>No skills yet. Skills are reusable, step-by-step\n  playbooks the agent loads only "
            "when relevant (a release checklist,\n  a review rubric, how to use an internal API…). Add one in\n  "
            "<b>Settings → Skills</b>, drop a markdown file in the\n  project's <code>skills/</code> folder, or just "
            "ask the agent to\n  \"save this as a skill\".</p>\n"_qs);
    QString rows;
    // A skill without a description still gets its row, with a placeholder in the second cell.
    for (const SkillFile &skill : skills)
        rows += u"<tr><td class='cmd'>"_qs + escapeHTML(skill.name) + u"</td><td class='desc'>"_qs
                + escapeHTML(skill.description.isEmpty() ? u"(no description)"_qs : skill.description)
                + u"</td></tr>"_qs;
    // The title counts the whole list with no enabled filter, which matches the number that
    // extensionsOverview shows for skills.
    return ConsoleText::stepsFragment(
        u"skills — "_qs + QString::number(skills.size()),
        u"\n  <table>"_qs + rows
            + u"</table>\n  <p class='dim'>The agent sees each skill's name + description every turn\n  and loads "
              "the full playbook on demand with the <code>use_skill</code>\n  tool. Just describe your task — it "
              "picks the right skill. Edit in\n  Settings → Skills.</p>\n"_qs);
}

QString ExtensionCards::extensionsOverview(const ConsoleWindowState &state)
{
    const QString root = currentProjectRootPath();
    // The values are placed by position, so their order must match the fields of Counts: skills,
    // servers, roles, commands, hooks. They are all integers, so the compiler would not notice a
    // swap.
    const Counts counts{int(SkillsStore::read(root).size()), enabledCount(state.mcpServers),
                        int(AgentRoleStore::read(root).size()), enabledCount(state.customCommands),
                        enabledCount(state.hooks)};
    return cardPage(overviewFragment(counts));
}

QString ExtensionCards::mcpCard(const ConsoleWindowState &state)
{
    return cardPage(mcpFragment(state.mcpServers));
}

QString ExtensionCards::skillsCard()
{
    return cardPage(skillsFragment(SkillsStore::read(currentProjectRootPath())));
}
