#include "extensions/SlashSpec.h"

#include "core/RawValueTable.h"

#include <algorithm>

namespace {

QList<SlashSpec> buildSlashTable()
{
    using K = SlashKind;
    return {
        {u"review"_qs,
         K::prompt,
         u"Review the project for bugs & improvements"_qs,
         u"Sends the project through the agent for a code review: it reads the relevant files and returns a concise, prioritized list of bugs, security issues, and improvements. Add words after the command to focus it."_qs,
         {{u"/review"_qs, u"Review the whole project"_qs}, {u"/review the auth flow"_qs, u"Focus the review"_qs}},
         true},
        {u"explain"_qs,
         K::prompt,
         u"Explain a file or part of the project"_qs,
         u"Asks the agent to explain a file, function, or concept in the project, reading whatever files it needs first."_qs,
         {{u"/explain app.py"_qs, u"Explain a file"_qs}, {u"/explain how routing works"_qs, u"Explain a concept"_qs}},
         true},
        {u"fix"_qs,
         K::prompt,
         u"Find and fix a described issue"_qs,
         u"Describe a bug or change; the agent locates the relevant code, applies the fix with its tools, and explains what it did."_qs,
         {{u"/fix the date is off by one on the report"_qs, u"Describe the bug"_qs}},
         true},
        {u"build"_qs,
         K::prompt,
         u"Detect & build the project on the laptop"_qs,
         u"Detects the build system (package.json, pyproject, Makefile, Cargo, Gradle, go.mod…) and runs the build on the connected laptop, fixing errors and rebuilding until it succeeds. Requires remote mode."_qs,
         {{u"/build"_qs, u"Detect & build on the laptop"_qs}},
         true},
        {u"test"_qs,
         K::prompt,
         u"Detect & run the test suite on the laptop"_qs,
         u"Detects the test runner (pytest, npm test, go test…) and runs the suite on the connected laptop, fixing failures and re-running. Requires remote mode."_qs,
         {{u"/test"_qs, u"Detect & run tests on the laptop"_qs}},
         true},
        {u"deploy"_qs,
         K::prompt,
         u"Detect & deploy the project on the laptop"_qs,
         u"Detects the project type and an available deploy target (Vercel, Netlify, Fly.io, Render, GitHub Pages…) using whatever CLI is already installed and logged in on the connected laptop, runs the deploy, and returns the live URL. Fixes deploy errors and retries once. Requires remote mode."_qs,
         {{u"/deploy"_qs, u"Detect & deploy on the laptop"_qs},
          {u"/deploy to vercel"_qs, u"Target a specific platform"_qs}}},
        {u"pipeline"_qs,
         K::prompt,
         u"Plan → code → review a build with sub-agents"_qs,
         u"Runs the planner → coder → reviewer pipeline over a build goal using specialized sub-agents, then reports the result. For end-to-end goals; for small edits just ask the agent directly."_qs,
         {{u"/pipeline a pomodoro timer web app"_qs, u"Plan, build, review"_qs}},
         true},
        {u"project_usage_report"_qs,
         K::local,
         u"Tokens and cost per project"_qs,
         u"Totals from each project's own usage_logs — this project first, then every project alongside it, with a grand total. Costs are the app's own estimate from the model's published rates, not a bill from your provider."_qs,
         {{u"/project_usage_report"_qs, u"Tokens and $ per project"_qs}}},
        {u"version"_qs,
         K::local,
         u"Show app & runtime version"_qs,
         u"Prints the app version/build and the embedded Python runtime version."_qs,
         {{u"/version"_qs, u"Show versions"_qs}}},
        {u"clear"_qs,
         K::local,
         u"Clear the terminal"_qs,
         u"Clears the terminal output and brings back the wallpaper. Your current chat is archived first (reopen it from History)."_qs,
         {{u"/clear"_qs, u"Clear the screen"_qs}}},
        {u"commit"_qs,
         K::localHTML,
         u"Stage, AI-generate a message, and commit"_qs,
         u"Stages all changes, asks the model for a Conventional-Commits message from the diff, and commits locally. Needs a git repo and a configured model."_qs,
         {{u"/commit"_qs, u"Stage all, AI message, commit"_qs}}},
        {u"git-create-pr"_qs,
         K::localHTML,
         u"Branch off main, commit, push & open a GitHub PR"_qs,
         u"Never lands work straight on main: checks state (git repo · GitHub token · https remote), starts a branch off main carrying your changes, commits (AI-writes the message if you don't give a title), pushes, and opens a PR via the GitHub API — returning the link. Pass a title to set the branch/PR name."_qs,
         {{u"/git-create-pr"_qs, u"Auto title from the diff"_qs},
          {u"/git-create-pr fix login redirect"_qs, u"Use your title"_qs}}},
        {u"help"_qs,
         K::localHTML,
         u"List all slash commands (tap one for details)"_qs,
         u"Opens the slash-command reference: tap any command for its full description and examples. Updates automatically as commands are added."_qs,
         {{u"/help"_qs, u"Browse all slash commands"_qs}}},
        {u"cost"_qs,
         K::localHTML,
         u"Show token usage & cost"_qs,
         u"Shows this session's token usage and USD cost. A per-provider/day breakdown lives in Settings → API Usage Report."_qs,
         {{u"/cost"_qs, u"Session tokens & cost"_qs}}},
        {u"crash"_qs,
         K::localHTML,
         u"Diagnose why the app crashed last time"_qs,
         u"Hands the last crash (stack + redacted app log) to the agent with the crash-diagnosis skill. If it's a bug in VantleAgent itself, the agent drafts a report you review before it's sent to the team. Offered automatically after a crash."_qs,
         {{u"/crash"_qs, u"Diagnose the last crash"_qs}}},
        {u"doctor"_qs,
         K::localHTML,
         u"Diagnose the environment & config"_qs,
         u"Runs environment checks — provider/key, model, project folder, remote mode, git — and flags anything misconfigured."_qs,
         {{u"/doctor"_qs, u"Diagnose setup issues"_qs}}},
        {u"mcp"_qs,
         K::localHTML,
         u"List connected MCP servers & their tools"_qs,
         u"Lists your configured MCP servers (Settings → Connections (MCP)) and how their tools reach the agent as mcp__<alias>__<tool>. Manage servers in Settings."_qs,
         {{u"/mcp"_qs, u"Show MCP servers"_qs}}},
        {u"skills"_qs,
         K::localHTML,
         u"List skills the agent can use"_qs,
         u"Lists the project's skills — markdown playbooks the agent loads on demand with use_skill. Add them in Settings → Skills or the project's skills/ folder."_qs,
         {{u"/skills"_qs, u"Show available skills"_qs}}},
        {u"plugins"_qs,
         K::localHTML,
         u"Show Skills, MCP, Agents, Commands & Hooks"_qs,
         u"Summarizes everything that extends the agent — Skills, MCP servers, Custom Agents, your custom slash commands, and Hooks — with a link to Settings → Plugins to add or edit any of them."_qs,
         {{u"/plugins"_qs, u"Show everything installed"_qs}}},
        {u"plugin"_qs,
         K::localHTML,
         u"Install a plugin by name from a marketplace"_qs,
         u"CLI-style install, mirroring Claude Code: register a marketplace repo once (a public GitHub repo with a .claude-plugin/marketplace.json), then install any of its named plugins. Always opens the same full preview + consent screen as Settings → Plugins → Install from GitHub before anything is written — this pulls third-party text into the agent's own prompt, so it's never a silent one-shot."_qs,
         {{u"/plugin marketplace add acme/agent-plugins"_qs,
           u"Register a marketplace (alias defaults to the repo name)"_qs},
          {u"/plugin install lint-helper@agent-plugins"_qs, u"Resolve + open the install preview for that plugin"_qs}}},
    };
}

const RawValueRow<SlashKind> KindRows[]{
    {SlashKind::prompt, "prompt"},
    {SlashKind::local, "local"},
    {SlashKind::localHTML, "localHTML"},
};

} // namespace

QString rawValue(SlashKind kind)
{
    return rawValueIn(KindRows, kind);
}

std::optional<SlashKind> slashKindFromRaw(const QString &raw)
{
    return valueForRaw(KindRows, raw);
}

const QList<SlashSpec> &SlashSpec::table()
{
    // A function-local static: the first reader builds it, concurrent first readers wait.
    static const QList<SlashSpec> rows = buildSlashTable();
    return rows;
}

std::optional<SlashSpec> SlashSpec::find(const QString &name)
{
    for (const SlashSpec &spec : table()) {
        if (spec.name == name)
            return spec;
    }
    return std::nullopt;
}

QList<HelpEntry> SlashSpec::helpEntries()
{
    QList<HelpEntry> entries;
    entries.reserve(table().size());
    for (const SlashSpec &spec : table()) {
        entries.append(HelpEntry{u"slash-"_qs + spec.name, u'/' + spec.name, helpGroup(spec.kind), spec.summary,
                                 spec.details.isEmpty() ? spec.summary : spec.details, spec.examples});
    }
    return entries;
}

QList<SlashSpec> SlashSpec::matches(const QString &inputText)
{
    if (!inputText.startsWith(u'/') || inputText.contains(u' '))
        return {};
    const QString query = inputText.mid(1).toLower();
    QList<SlashSpec> found;
    for (const SlashSpec &spec : table()) {
        if (spec.name.toLower().startsWith(query))
            found.append(spec);
    }
    return found;
}

bool SlashSpec::isNotifyWorthyLine(const QString &line)
{
    return std::any_of(table().cbegin(), table().cend(), [&line](const SlashSpec &spec) {
        return spec.notifiesWhenDone && line.startsWith(u'/' + spec.name);
    });
}

QString SlashSpec::symbolName(SlashKind kind)
{
    switch (kind) {
    case SlashKind::prompt:
        return u"sparkles"_qs;
    case SlashKind::local:
        return u"terminal"_qs;
    case SlashKind::localHTML:
        return u"rectangle.on.rectangle"_qs;
    }
    return u"sparkles"_qs;
}

QString SlashSpec::helpGroup(SlashKind kind)
{
    switch (kind) {
    case SlashKind::prompt:
        return u"Slash · routed to the agent"_qs;
    case SlashKind::local:
        return u"Slash · local (text)"_qs;
    case SlashKind::localHTML:
        return u"Slash · local (card)"_qs;
    }
    return {};
}
