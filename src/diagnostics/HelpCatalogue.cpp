#include "diagnostics/HelpCatalogue.h"

#include <initializer_list>
#include <utility>

namespace {

using Example = std::pair<const char *, const char *>;

HelpEntry helpTopic(const char *id, const char *label, const char *group, const char *summary, const char *details,
                    std::initializer_list<Example> examples)
{
    HelpEntry entry{QString::fromUtf8(id),      QString::fromUtf8(label),   QString::fromUtf8(group),
                    QString::fromUtf8(summary), QString::fromUtf8(details), {}};
    for (const auto &[cmd, note] : examples)
        entry.examples.append(HelpExample{QString::fromUtf8(cmd), QString::fromUtf8(note)});
    return entry;
}

const char *const AIAgent = "AI Agent";
const char *const FilesAndShell = "Files & shell";
const char *const PythonAndWeb = "Python & web";
const char *const SkillsAndConnections = "Skills & connections";

QList<HelpEntry> agentTopics()
{
    return {
        helpTopic(
            "agent", "agent <prompt>", AIAgent, "Build and edit code with the AI coding agent.",
            "Sends your request to the provider you configured. The agent reads and writes project files with its "
            "tools, streams its thinking while it works, edits files in place and asks before it deletes anything.\n"
            "Set the provider and key in Settings → AI Model, or with agent setup.\n"
            "It can build web apps, Python and Node back ends, scripts, tests and whole multi-file projects.\n"
            "Attachments (the paper clip): text and code in any encoding; PDF, with text recognition of scanned pages, "
            "first 20 pages; RTF; office documents; OpenDocument files; images for vision models.\n"
            "At most 200,000 characters are read per file and images are scaled down to 1568 px. Only the extracted "
            "text or the scaled image leaves this computer.",
            {{"agent setup claude sk-ant-…", "Set provider + API key"},
             {"agent build a todo app with a Flask backend", "Builds a multi-file project"},
             {"agent fix the date bug in app.py", "Reads, edits and explains the fix"},
             {"/build  ·  /test", "Canned build and test requests"},
             {"agent design a login screen", "Writes a UI spec for the Design tab"},
             {"📎 spec.docx  +  agent build what the spec describes", "Works from an attached document"},
             {"agent reset", "Starts a fresh conversation"}}),
        helpTopic(
            "uxo", "uxo <type> <question>", AIAgent,
            "Answer a typed question with the decision model — no LLM, no tokens on your key.",
            "Uxo answers a question that is already shaped, with a typed answer: a probability, a ranked set of "
            "options or a score against a rubric.\n"
            "Three shapes: is (also noul, true-false) for a statement; pick (choice) among options; rate (score) "
            "on a scale.\n"
            "Options and rubric levels are separated by |, and the question follows ::.\n"
            "The same words after agent go straight to the decision model, and plain yes/no questions are routed to "
            "it automatically.\n"
            "It sees only the sentence, never your project: questions about your files go to the agent.\n"
            "Set its key in Settings → Orvane (Uxo). With a key, the agent also uses it for three internal "
            "decisions: which sub-agent role fits a subtask, whether a shell command is destructive, and whether a "
            "finished task worked.\n"
            "Its usage is counted apart from the model's: a uxo line in the header and a row of its own in the usage "
            "report.",
            {{"uxo is python is dynamically typed", "True/false with a probability"},
             {"uxo pick rust|go|zig :: best for a small CLI?", "Ranks the options"},
             {"uxo rate low|medium|high :: how risky is a force push?", "Scores against the levels"},
             {"agent noul tabs are better than spaces", "Same route from an agent line"},
             {"agent does Python have a GIL?", "Plain yes/no goes to Uxo automatically"},
             {"agent is this project using Flask?", "About your project: the agent answers"}}),
        helpTopic("plan", "plan <goal>", AIAgent, "Decompose a goal into a checklist BEFORE any files change.",
                  "A planning-only turn. The agent inspects the project with read-only tools, posts a step-by-step "
                  "checklist through its todo tool (you see it fill in live) and stops.\n"
                  "Write, edit, run and delete tools are blocked for that turn.\n"
                  "When the plan looks right, agent go executes it.",
                  {{"plan build a login screen with validation and tests", "Posts a checklist, makes no changes"},
                   {"agent go", "Executes the plan"}}),
        helpTopic("loop", "loop <goal>", AIAgent, "Autonomous build loop — set a goal, it runs itself.",
                  "Drives one goal to completion in five phases: DISCOVER, PLAN, EXECUTE, VERIFY and ITERATE.\n"
                  "EXECUTE and VERIFY repeat until VERIFY passes or the cycle cap is reached; then it reports what "
                  "shipped or what is left.\n"
                  "It uses the same provider and key as agent, and one run is one conversation.",
                  {{"loop build and verify a REST API for the books table", "Builds, tests, fixes until green"},
                   {"loop add auth to the app and make the tests pass", "Iterates on a failing suite"}}),
        helpTopic("ollama", "Ollama (local models)", AIAgent,
                  "Run open models locally on your computer and connect the app to them.",
                  "1. Install Ollama and pull a model: ollama pull llama3.2\n"
                  "2. Make the server listen on all interfaces: set OLLAMA_HOST=\"0.0.0.0\" for the service "
                  "(sudo systemctl edit ollama, add Environment=\"OLLAMA_HOST=0.0.0.0\" under [Service], then "
                  "sudo systemctl restart ollama).\n"
                  "3. Find this computer's LAN address: hostname -I\n"
                  "4. In Settings → AI Model choose Ollama, set the server URL (port 11434) and the model tag.\n"
                  "5. Allow port 11434 through the firewall (for example sudo ufw allow 11434/tcp).\n"
                  "Check: open http://<address>:11434/api/tags — it lists your models. No API key is needed.\n"
                  "Warning: listening on all interfaces exposes the unauthenticated server to everyone on your "
                  "network. To undo it, remove the OLLAMA_HOST line and restart the service.",
                  {{"ollama pull llama3.2", "Download a model"},
                   {"OLLAMA_HOST=\"0.0.0.0\" ollama serve", "Listen on all interfaces"},
                   {"hostname -I", "This computer's LAN address"},
                   {"http://192.168.1.20:11434", "Server URL for Settings"}}),
        helpTopic("mlx", "Apple MLX-LM (local models)", AIAgent,
                  "Run open models locally on an Apple-Silicon Mac via MLX, connect the app to them.",
                  "MLX runs on an Apple-Silicon Mac; this app connects to it over your network.\n"
                  "1. On the Mac, install the server: pip install mlx-lm\n"
                  "2. Start it with a model of the mlx-community collection: mlx_lm.server --model <model> "
                  "--host 0.0.0.0 --port 8080\n"
                  "3. Find the Mac's LAN address: ipconfig getifaddr en0\n"
                  "4. In Settings → AI Model choose Apple MLX-LM, set the server URL (port 8080) and the same model.\n"
                  "5. Allow incoming connections in the Mac's firewall.\n"
                  "Check: open http://<address>:8080/v1/models. No API key is needed.\n"
                  "Warning: host 0.0.0.0 exposes the unauthenticated server to everyone on your network.",
                  {{"pip install mlx-lm", "Install the server on the Mac"},
                   {"mlx_lm.server --model mlx-community/Qwen2.5-Coder-7B-Instruct-4bit --host 0.0.0.0 --port 8080",
                    "Serve a coder model"},
                   {"ipconfig getifaddr en0", "The Mac's LAN address"},
                   {"http://192.168.1.30:8080", "Server URL for Settings"}}),
        helpTopic("tokensaver", "Token saver (output compaction / ZEZ)", AIAgent,
                  "Compress noisy command output before it reaches the model, to cut tokens (and your provider "
                  "bill).",
                  "Long command output is sent to the model as tokens, and you pay for every one.\n"
                  "The built-in compactor (Settings → Token saver) strips ANSI colours, collapses progress bars, "
                  "removes repeated lines and cuts very long output to its head and tail. It applies to the agent's "
                  "grep, find, git, python and db tools, never to file reads and edits. It is lossy.\n"
                  "On a laptop, the ZEZ command-line tool, switched on in the companion, compresses per command; "
                  "compound and piped commands run unchanged.\n"
                  "Prefix a command with raw: to get its full output once.",
                  {{"install rtk with your package manager", "Installs the ZEZ tool on the laptop"},
                   {"raw: npm test", "Full output, once"}}),
    };
}

QList<HelpEntry> workspaceTopics()
{
    return {
        helpTopic(
            "remote", "remote <subcommand>", "Remote (laptop)",
            "Run build/test/anything on your laptop — no tunnel needed.",
            "A laptop gives the agent a full toolchain, mirrored edits and access to a codebase that already lives "
            "there.\n"
            "Recommended: the relay. Sign the companion app on the laptop (or the laptop script remote_agent.py) in "
            "to the same account, then use remote login, remote hosts, remote use and remote signout.\n"
            "Legacy: a direct tunnel with remote setup and remote connect.\n"
            "With either transport: status, off, run, serve, preview, sync, pull, watch, mode and ls.\n"
            "Laptop setup: install the companion, sign in, choose the workspace folder.\n"
            "Web apps: remote serve starts the app on the laptop and remote preview shows it in the Preview tab.",
            {{"remote login https://relay.example.com you@example.com ••••", "Sign in to the relay"},
             {"remote hosts", "List your online laptops"},
             {"remote use 1", "Pick a laptop"},
             {"remote sync", "Mirror project files to the laptop"},
             {"remote watch on", "Keep syncing as files change"},
             {"remote mode on", "Let the agent work on the laptop"},
             {"remote run pytest -q", "Run a command there"},
             {"remote serve app.py 5000", "Start a web app on the laptop"},
             {"remote preview http://localhost:5000", "Show it in Preview"},
             {"remote pull", "Copy laptop changes back"},
             {"remote connect https://x.trycloudflare.com TOKEN", "Legacy direct tunnel"},
             {"remote status · remote off", "Check or disconnect"}}),
        helpTopic("ui", "ui <subcommand>", "Native UI", "Render and edit native screens from JSON UI specs.",
                  "Screens live as JSON specs in the project's design/ folder. They render natively in the Design "
                  "tab, where you edit them visually and save.\n"
                  "Specs and HTML pages convert both ways.\n"
                  "ui design first takes a screenshot of the HTML page; when it holds several phone-shaped mock-ups "
                  "it writes one design/<name>-<screen>.json per screen.",
                  {{"ui new login", "New screen spec"},
                   {"ui", "Open the Design tab"},
                   {"ui list", "List the specs"},
                   {"ui design index.html", "HTML page → specs"},
                   {"ui web home.json", "Spec → HTML page"},
                   {"ui rename ui home", "Rename a spec"}}),
        helpTopic("db", "db <subcommand>", "Databases", "Query network databases with pure-Python drivers.",
                  "Connection profiles live in db.json; passwords go to the system keyring, never into db.json.\n"
                  "Engines by kind: postgres, mysql, sqlserver, mongodb, redis, neo4j. Oracle is not supported.\n"
                  "db <name> file <path.sql> runs a whole .sql file statement by statement and prints a summary per "
                  "statement (SQL databases only).",
                  {{"db add prod kind=postgres host=db.example.com user=app password=\"…\" database=app ssl=true",
                    "Save a profile"},
                   {"db list", "List profiles"},
                   {"db prod \"select count(*) from users\"", "Run a query"},
                   {"db prod file migrations/001_init.sql", "Run a .sql file"},
                   {"db remove prod", "Delete a profile"}}),
        helpTopic("git", "git <subcommand>", "Version control", "Git (pure-Python dulwich) with GitHub push/pull.",
                  "New repositories start on main (or the default branch you configured).\n"
                  "Local version control with GitHub sync. The GitHub token from Settings is passed with each network "
                  "call; it is never stored in .git/config and never shown.\n"
                  "Remotes live in .git/config.\n"
                  "The token needs the repo scope (or, for a fine-grained token, Contents read & write) to push, and "
                  "Administration to create repositories.\n"
                  "Agent runs can commit automatically.\n"
                  "Merge and rebase stop on a real conflict: resolve the files, then commit.",
                  {{"git init", "New repository"},
                   {"git branch -m master main", "Rename a branch"},
                   {"git branch -d old-branch", "Delete a branch"},
                   {"git status · git diff", "What changed"},
                   {"git add . && git commit -m \"message\"", "Commit everything"},
                   {"git create-repo <name> [--private]", "Create a GitHub repository"},
                   {"git remote -v", "List remotes"},
                   {"git remote add upstream <url>", "Add a remote"},
                   {"git remote set-url origin <url>", "Change a remote's URL"},
                   {"git remote rename origin old", "Rename a remote"},
                   {"git remote remove old", "Remove a remote"},
                   {"git remote get-url origin", "Show a remote's URL"},
                   {"git push origin main", "Push to GitHub"},
                   {"git push upstream main", "Push to another remote"},
                   {"git merge feature-branch", "Merge a branch"},
                   {"git rebase main", "Rebase onto main"}}),
    };
}

QList<HelpEntry> pythonAndWebTopics()
{
    return {
        helpTopic("serve", "serve [app.py]", PythonAndWeb,
                  "Run a Flask or Starlette/FastAPI app and view it in Preview.",
                  "Starts a local server for a single-file app that defines a module-level app.\n"
                  "WSGI apps (Flask) run as they are; ASGI apps (Starlette, FastAPI) need uvicorn installed into the "
                  "project.\n"
                  "Prefer JSON files to sqlite3 for storage.\n"
                  "The Preview tab shows the running app.",
                  {{"serve", "Serve app.py"},
                   {"pip install starlette uvicorn", "For ASGI apps"},
                   {"serve api.py", "Serve another file"},
                   {"serve stop · serve status", "Stop or check the server"}}),
        helpTopic("node", "node <file.js> · npm <cmd>", PythonAndWeb,
                  "Run JavaScript and npm with the system's Node.js.",
                  "Runs project scripts, installs packages, runs package scripts and node --test.\n"
                  "A script that starts an HTTP server keeps running for the Preview tab until node stop.\n"
                  "On this computer these commands use the node and npm installed on the system; without them they "
                  "report that node is missing.",
                  {{"node app.js", "Run a script"},
                   {"node -e \"console.log(1 + 1)\"", "One-liner"},
                   {"npm install lodash", "Install a package"},
                   {"npm start  ·  npm test  ·  node --test", "Package scripts and tests"},
                   {"node server.js  ·  node stop", "Serve, then stop"},
                   {"node --version", "Which Node.js"}}),
        helpTopic(
            "venv", "python -m venv · pip install", PythonAndWeb,
            "Virtual environments, the way they work on a desktop.",
            "python -m venv <name> creates an environment folder in the project, with lib/python3.12/site-packages "
            "and pyvenv.cfg.\n"
            "source <name>/bin/activate activates it: the prompt shows its name, and python, pip and the agent use "
            "it. deactivate leaves it.\n"
            "A project can have several environments and remembers the active one; each is isolated from other "
            "environments and projects.\n"
            "Only pure-Python wheels install. The full pip output goes to .vantle/pip.log.",
            {{"python -m venv .venv", "Create an environment"},
             {"source .venv/bin/activate", "Activate it"},
             {"pip install humanize", "Install into it"},
             {"pip list  ·  pip freeze", "What is installed"},
             {"venv", "List environments"},
             {"deactivate", "Leave it"},
             {"venv remove myenv", "Delete one"}}),
        helpTopic("python", "python <file.py>", PythonAndWeb, "Run a Python script with the system's Python 3.",
                  "Runs a script in the project with the standard library, the packages the agent runtime ships and "
                  "whatever you installed into the project with pip.",
                  {{"python script.py", "Run a script"}, {"python", "Show the Python version"}}),
    };
}

QList<HelpEntry> fileTopics()
{
    return {
        helpTopic(
            "commands", "commands", FilesAndShell, "The general commands manual — every built-in and its flags.",
            "The built-ins run inside the project folder; anything else goes to the agent as a sentence.\n"
            "FILES: ls, cat, cp, mv, rm, mkdir, touch\n"
            "DIRECTORY: cd, pwd\n"
            "OTHER: echo, clear, help\n"
            "Flags combine (ls -la). The shell operators |, >, >>, &&, || and ; work, as do the wildcards * and ?. "
            "Quotes keep operators as text.\n"
            "Commands that read a pipe: grep, head, tail, wc, sort, uniq, cut, tr, nl, rev.\n"
            "Paths above the project are refused.\n"
            "When dictating, say \"dash\" for a flag.",
            {{"help ls", "One command's page"},
             {"man rm", "Same as help rm"},
             {"ls -la", "Combined flags"},
             {"ls | grep .py", "Pipe into a filter"},
             {"cat app.py | wc -l", "Count lines"}}),
        helpTopic("ls", "ls [-altrh] [path]", FilesAndShell, "List files in the project.",
                  "-a shows hidden files, -l the long form, -t sorts by time, -r reverses, -h prints readable sizes.\n"
                  "Long forms: --all, --long, --reverse.",
                  {{"ls", "List the folder"}, {"ls -la", "Everything, long form"}, {"ls -lt src", "Newest first"}}),
        helpTopic("cat", "cat [-nbsE] <file…>", FilesAndShell, "Print a file's contents.",
                  "-n numbers all lines, -b numbers non-blank lines, -s squeezes blank lines, -E marks line ends "
                  "with $.\nSeveral files print one after another.",
                  {{"cat app.py", "Print a file"}, {"cat -n app.py", "With line numbers"}}),
        helpTopic("cd", "cd <dir>", FilesAndShell, "Change the working directory.",
                  "Moves within the project folder, which is the top level: you cannot go above it.",
                  {{"cd src", "Into a folder"}, {"cd ~", "Back to the project root"}}),
        helpTopic("mkdir", "mkdir [-pv] <dir…>", FilesAndShell, "Create a directory.",
                  "-p creates missing parents and accepts an existing folder; -v names each folder made.\n"
                  "Without -p an existing folder or a missing parent is an error.",
                  {{"mkdir assets", "One folder"}, {"mkdir -p src/components", "With parents"}}),
        helpTopic("rm", "rm [-rRfv] <path…>", FilesAndShell, "Remove a file or directory.",
                  "-r (or -R) removes folders and their contents, -f ignores missing files, -v names each removal.\n"
                  "A directory is refused without -r.",
                  {{"rm old.txt", "Remove a file"}, {"rm -rf build", "Remove a folder"}}),
        helpTopic("mv", "mv [-fnv] <a> <b>", FilesAndShell, "Move or rename.",
                  "-f overwrites, -n never overwrites, -v names each move.\n"
                  "A directory as the destination receives the file.",
                  {{"mv a.txt b.txt", "Rename"}, {"mv a.txt src", "Move into a folder"}}),
        helpTopic("cp", "cp [-rfnv] <a> <b>", FilesAndShell, "Copy a file or folder.",
                  "-r copies folders, -f overwrites, -n never overwrites, -v names each copy.\n"
                  "A directory needs -r.",
                  {{"cp a.txt b.txt", "Copy a file"}, {"cp -r src backup", "Copy a folder"}}),
        helpTopic("touch", "touch [-c] <file…>", FilesAndShell, "Create a file, or update its timestamp.",
                  "Creates an empty file, or sets an existing file's modification time to now.\n"
                  "-c creates nothing.",
                  {{"touch notes.md", "New empty file"}}),
        helpTopic("echo", "echo [-n] <text>", FilesAndShell, "Print text.", "-n leaves out the trailing newline.",
                  {{"echo hello", "Prints hello"}}),
        helpTopic("pwd", "pwd", FilesAndShell, "Show the working directory.", "Prints the current path.",
                  {{"pwd", "Where am I"}}),
        helpTopic("clear", "clear", FilesAndShell, "Clear the terminal screen.", "Removes all output lines.",
                  {{"clear", "Empty the console"}}),
    };
}

QList<HelpEntry> extensionTopics()
{
    return {
        helpTopic("skills", "Skills", SkillsAndConnections, "Reusable playbooks the agent loads on demand.",
                  "Skills are markdown playbooks that the agent pulls into its context only when a request matches.\n"
                  "Every turn the agent sees each skill's name and description, and loads the full text with its "
                  "use_skill tool.\n"
                  "One file per skill: skills/<name>.md, with optional front matter (name, description).\n"
                  "Write them in Settings → Skills, in the Files tab, or by asking the agent. /skills lists them.",
                  {{"/skills", "List the project's skills"},
                   {"agent save our deploy steps as a skill", "The agent writes one"},
                   {"agent cut a release using our checklist", "Loads the matching skill"}}),
        helpTopic("plugin", "/plugin — install skills from GitHub", SkillsAndConnections,
                  "Install skills, agent roles and hooks published on GitHub.",
                  "Plugins use the Claude Code layout: skills/<name>/SKILL.md, .claude/skills/, or a "
                  ".claude-plugin/plugin.json that says where they live.\n"
                  "Install from Settings → Plugins → Install from GitHub (owner/repo), or from a marketplace "
                  "repository with /plugin.\n"
                  "A preview with a checkbox per skill, agent role and hook comes first. Support files go to "
                  "skills/<name>/. Nothing runs at install time.\n"
                  "Skills are per project; a manifest of what was installed goes to .vantle/plugins/.",
                  {{"/plugin marketplace add acme/skills acme", "Add a marketplace"},
                   {"/plugin install deploy@acme", "Install one plugin"},
                   {"/plugin marketplace list", "Your marketplaces"},
                   {"/plugins", "What is installed"},
                   {"agent use the deploy skill to ship", "Name a skill explicitly"}}),
        helpTopic("mcp", "MCP connections", SkillsAndConnections, "Connect MCP servers to give the agent extra tools.",
                  "MCP servers give the agent extra tools. Add them in Settings → Connections (MCP).\n"
                  "Two transports: remote servers over HTTP(S), with an optional bearer token kept in the system "
                  "keyring; and local stdio servers, run by the companion on a connected laptop.\n"
                  "Each tool appears to the agent as mcp__<alias>__<tool>. /mcp lists what is connected.",
                  {{"/mcp", "What is connected"},
                   {"Settings → Connections (MCP) → Add", "Add a server"},
                   {"agent search the deepwiki docs for X", "The agent uses its tools"}}),
        helpTopic("scan", "Security scanning", SkillsAndConnections,
                  "Have the agent check its own code for vulnerabilities.",
                  "Code an agent writes needs the same scrutiny as anyone's.\n"
                  "Connect Snyk's MCP server from the registry browser in Settings → Connections (MCP); it shows the "
                  "command it adds and warns that it runs on the laptop.\n"
                  "It is a local stdio connection, so it needs a connected laptop with Node and a Snyk account. "
                  "Without a laptop the connection only reports that it needs one.\n"
                  "Any scanner with an MCP server connects the same way.",
                  {{"agent scan this project for vulnerabilities", "Runs the scanner's tools"},
                   {"agent check my dependencies for known CVEs", "Dependency audit"},
                   {"Settings → Connections (MCP) → Browse → snyk", "Connect Snyk"}}),
        helpTopic("help", "help [command]", "Help", "Show this list, or a command's detail page.",
                  "help lists every command. help <command> opens its detail page; tapping a command in the list "
                  "does the same.",
                  {{"help", "This list"}, {"help git", "One command's page"}}),
    };
}

} // namespace

QList<HelpEntry> buildHelpCatalogue()
{
    QList<HelpEntry> entries = agentTopics();
    entries += workspaceTopics();
    entries += pythonAndWebTopics();
    entries += fileTopics();
    entries += extensionTopics();
    return entries;
}

HelpEntry hostCapabilitiesEntry()
{
    // Keeps its id so that links and lookups made for it still find it.
    return helpTopic(
        "macos", "Linux capabilities", "Running on Linux",
        "Full local toolchain — the agent builds & runs any tech, not just HTML/Python.",
        "You're running the native desktop app on this computer, which is NOT sandboxed — the agent has your real "
        "machine and toolchain.\n"
        "• run — executes shell commands LOCALLY in the project folder, so the agent can build, run and test in ANY "
        "language you have installed (node/npm, go, cargo, swift, make, …), not just self-contained HTML.\n"
        "• python / pip / pytest — for third-party packages, virtualenvs or the test runner the agent uses run "
        "(e.g. run pip install …, run python3 -m pytest); the built-in python tool stays stdlib-only.\n"
        "• git & ssh — real git and ssh are available through run, beyond the built-in git / ssh_run tools.\n"
        "• screenshot — works here too: the agent renders your HTML in a desktop WebView and views the PNG to "
        "verify the layout visually.\n"
        "The agent is told all of this automatically, so just ask in plain language.",
        {{"agent build a React app with Vite and run the dev server", "Real multi-file project + npm — runs locally"},
         {"agent add tests and make them pass", "Agent edits, runs pytest via run, fixes failures"},
         {"agent build a landing page and screenshot it", "Renders in a desktop WebView and checks the result"}});
}
