/*
 * Runs the console's git commands and two guided flows, one that writes a commit message and
 * commits, and one that carries the work through to a pull request. Git work goes through runGit,
 * which hands back the printed text. The model is asked through complete, whose answer is reduced
 * to one line. Both flows make their preliminary checks before they stage anything, and later
 * steps build on earlier ones: stage, read the diff, settle the message, commit, then push and
 * open the request.
 */
#include "console/GitCommands.h"

#include "console/ConsoleText.h"
#include "core/TextTrim.h"
#include "runtime/CardPage.h"
#include "runtime/ConsoleRequest.h"
#include "runtime/OutputMarkers.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"

#include <QUrl>

#include <array>
#include <utility>

namespace {

const QString CommitSystem = QStringLiteral("You are an expert at writing git commit messages.");
const QString CommitAsk = QStringLiteral(
    "Write ONE concise Conventional Commits message (imperative mood, e.g. 'feat: …' / 'fix: …') for this staged "
    "diff. Output ONLY the message — no quotes, backticks, or explanation.\n\n");
const QString TitleAsk = QStringLiteral(
    "Write ONE concise Conventional Commits message (imperative mood, e.g. 'feat: …' / 'fix: …') for this staged "
    "diff. Output ONLY the message.\n\n");

// The array length is part of the type, so an added entry needs the number raised. The order here
// is the order of the usage text.
const std::array<std::pair<const char *, const char *>, 22> UsageEntries{{
    {"init", "create a repository here (branch: main)"},
    {"status", "show changes"},
    {"add [paths…]", "stage files (default: all)"},
    {"commit -m \"message\"", "commit staged changes"},
    {"diff [--staged]", "show changes"},
    {"log [-n N]", "show history"},
    {"branch [name]", "list or create a branch"},
    {"branch -m [<old>] <new>", "rename a branch"},
    {"branch -d <name>", "delete a branch"},
    {"checkout [-b] <branch>", "switch (and optionally create) a branch"},
    {"remote [-v]", "list remotes (with fetch/push URLs)"},
    {"remote add <name> <url>", "add a remote"},
    {"remote remove|rm <name>", "remove a remote"},
    {"remote rename <old> <new>", "rename a remote"},
    {"remote set-url <name> <url>", "change a remote's URL"},
    {"remote get-url|show <name>", "print a remote's URL"},
    {"create-repo <name> [--private]", "create a repo on GitHub and set it as origin"},
    {"clone <url> [dir]", "clone a repo (needs token for private)"},
    {"push / pull / fetch", "sync with the remote (needs token)"},
    {"merge <branch> [--no-ff]", "merge a branch into the current one"},
    {"rebase <upstream>", "replay commits onto <upstream>"},
    {"rebase --continue/--abort", "resume or cancel an in-progress rebase"},
}};

constexpr int UsageColumn = 26;

QString errorParagraph(const QString &text)
{
    return QStringLiteral("<p class='err'>") + escapeHTML(text) + QStringLiteral("</p>");
}

bool isHttpAddress(const QString &address)
{
    const QUrl url(address);
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty();
}

} // namespace

GitCommands::GitCommands(Context context)
    : m_context(std::move(context))
{
}

QString GitCommands::usageText()
{
    QStringList lines{QStringLiteral("usage: git <subcommand>")};
    for (const auto &[syntaxText, description] : UsageEntries) {
        const QString syntax = QString::fromUtf8(syntaxText);
        // A syntax of up to 25 characters leaves at least one space before its description:
        // `remote rename <old> <new>` has exactly 25 and stays on one line. `create-repo <name>
        // [--private]` has 30, so its description moves to the next line, indented by 28 to stay
        // in the column.
        if (syntax.size() > UsageColumn - 1) {
            lines.append(QStringLiteral("  ") + syntax);
            lines.append(QString(UsageColumn + 2, u' ') + QString::fromUtf8(description));
        } else {
            lines.append(QStringLiteral("  ") + syntax.leftJustified(UsageColumn, u' ')
                         + QString::fromUtf8(description));
        }
    }
    lines.append(QStringLiteral("Set your name/email and GitHub token in the Settings tab."));
    return lines.join(u'\n');
}

// Names the words for which gitCommand demands a token before it does anything else with them.
bool GitCommands::isNetworkSubcommand(const QString &word)
{
    static const QStringList network{QStringLiteral("push"), QStringLiteral("pull"), QStringLiteral("fetch"),
                                     QStringLiteral("clone"), QStringLiteral("create-repo")};
    return network.contains(word);
}

QString GitCommands::escapeAttribute(const QString &text)
{
    // escapeHTML must run first, so that it does not meet the ampersands of the two entities added
    // below and escape them again.
    QString escaped = escapeHTML(text);
    escaped.replace(u'"', QStringLiteral("&quot;"));
    escaped.replace(u'\'', QStringLiteral("&#39;"));
    return escaped;
}

GitHubApi GitCommands::api() const
{
    return GitHubApi(m_context.snapshot.githubAPIBase);
}

QString GitCommands::runGit(const QStringList &arguments)
{
    return m_context.git.run(m_context.bridge, GitRunner::identityOf(m_context.snapshot), arguments);
}

QString GitCommands::gitCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return usageText();
    const QString first = arguments.first();
    // The token test comes before the branch for `create-repo`, so gitCreateRepo can rely on a
    // non-empty token when called from here.
    if (isNetworkSubcommand(first) && m_context.snapshot.githubToken.isEmpty())
        return QStringLiteral("git ") + first
               + QStringLiteral(": no GitHub token. Add a personal access token in the Settings tab.");
    if (first == u"create-repo")
        return gitCreateRepo(arguments.mid(1));
    const QString output = runGit(arguments);
    return output.isEmpty() ? QStringLiteral("(done)") : output;
}

QString GitCommands::gitCreateRepo(const QStringList &arguments)
{
    QString name;
    // The first word without a leading `--` is the name, and further ones are ignored. The flag is
    // looked up in the whole list, so `--private app` and `app --private` mean the same.
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QStringLiteral("--"))) {
            name = argument;
            break;
        }
    }
    if (name.isEmpty())
        return QStringLiteral("usage: git create-repo <name> [--private]");
    const bool isPrivate = arguments.contains(QStringLiteral("--private"));

    const GitHubApi::CreatedRepo created = api().createRepoBlocking(name, isPrivate, m_context.snapshot.githubToken);
    if (created.error)
        return QStringLiteral("git create-repo: ") + *created.error;
    if (!created.cloneURL)
        return QStringLiteral("git create-repo: no clone URL returned");
    const QString cloneURL = *created.cloneURL;

    QStringList lines{QStringLiteral("Created ") + created.htmlURL.value_or(cloneURL)};
    if (GitRunner::projectIsRepository()) {
        const QString output
            = runGit({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), cloneURL});
        // An empty output is read as success; printed text, such as a complaint about an existing
        // `origin`, is shown in place of the success line.
        lines.append(output.isEmpty() ? QStringLiteral("remote origin -> ") + cloneURL : output);
        lines.append(QStringLiteral("Run `git push` to publish your commits."));
    } else {
        lines.append(QStringLiteral("No local repo here yet — run `git init`, commit, then"));
        lines.append(QStringLiteral("`git remote add origin ") + cloneURL + QStringLiteral("` and `git push`."));
    }
    return lines.join(u'\n');
}

// Turns the `(no changes)` answer into an empty string, which lets callers test a diff with
// isEmpty. Without this, that phrase would go to the model as if it were a diff.
QString GitCommands::stagedDiff()
{
    const QString diff = runGit({QStringLiteral("diff"), QStringLiteral("--staged")}).trimmed();
    return diff == u"(no changes)" ? QString() : diff;
}

QString GitCommands::complete(const QString &system, const QString &user)
{
    // Both texts go into the Python source as base64 literals, so quotes, backslashes and line
    // breaks in a diff do not have to survive Python's string syntax. The answer is whatever the
    // script prints.
    const QString printed
        = m_context.bridge.run(QStringLiteral("import agent_ios\nagent_ios.complete(") + PythonLiteral::base64(system)
                               + QStringLiteral(", ") + PythonLiteral::base64(user) + u')');
    return cleanCommitMessage(printed, m_context.usage);
}

QString GitCommands::cleanCommitMessage(const QString &printed, UsageStore *usage)
{
    // Markers are taken out first, so they do not count as message text. Trimming before the
    // search for a line break matters: an answer that opens with a blank line would otherwise give
    // an empty message. For `"fix: typo"` followed by more lines, the result is `fix: typo`.
    QString text = OutputMarkers::consumeOutputMarkers(printed, usage).text.trimmed();
    const qsizetype lineBreak = text.indexOf(u'\n');
    if (lineBreak >= 0)
        text = text.left(lineBreak);
    return TextTrim::trimmedOf(text, u"`\"' ");
}

namespace {

// Failures of complete arrive as ordinary text, so they are recognised by how they begin;
// otherwise such a text would end up as a commit message. The match is case-sensitive.
bool refusedMessage(const QString &message)
{
    return message.isEmpty() || message.startsWith(QStringLiteral("ERROR"))
           || message.startsWith(QStringLiteral("Agent not configured"));
}

} // namespace

QString GitCommands::slashCommit()
{
    const QString title = QStringLiteral("git commit");
    if (!GitRunner::projectIsRepository())
        return ConsoleText::stepsCard(
            title, QStringLiteral("<p class='dim'>Not a git repo. Run <code>git init</code> first.</p>"));
    if (const auto problem = m_context.ensureConfigured())
        return ConsoleText::stepsCard(title, errorParagraph(*problem));
    runGit({QStringLiteral("add"), QStringLiteral(".")});
    const QString diff = stagedDiff();
    if (diff.isEmpty())
        return ConsoleText::stepsCard(title,
                                      QStringLiteral("<p class='dim'>Nothing to commit — working tree clean.</p>"));

    // The cap shortens what the model reads, not what is committed: the commit below still takes
    // everything staged.
    const QString message = complete(CommitSystem, CommitAsk + diff.left(DiffLimit));
    if (refusedMessage(message))
        return ConsoleText::stepsCard(
            title, errorParagraph(QStringLiteral("Couldn't generate a message: ")
                                  + (message.isEmpty() ? QStringLiteral("empty response") : message)));
    const QString output = runGit({QStringLiteral("commit"), QStringLiteral("-m"), message});
    return ConsoleText::stepsCard(
        QStringLiteral("✅ Committed"),
        QStringLiteral("<p><b>Message:</b><br><span class='msg'>") + escapeHTML(message)
            + QStringLiteral("</span></p>\n<p class='dim'>") + escapeHTML(output.trimmed()) + QStringLiteral("</p>")
            + QStringLiteral("<style>.msg{font-family:var(--mono);color:var(--info)}</style>"));
}

// Gives the pull request flow its title. A missing configuration and a refused answer both become
// an empty result, which lets slashCreatePR fall back to a fixed title and go on.
std::optional<QString> GitCommands::aiCommitMessage(const QString &diff)
{
    // ensureConfigured returns a problem text, so a value here means the agent cannot be used.
    if (m_context.ensureConfigured())
        return std::nullopt;
    const QString message = complete(CommitSystem, TitleAsk + diff.left(DiffLimit));
    if (refusedMessage(message))
        return std::nullopt;
    return message;
}

// Reads the branch from the status text: the line `On branch feature/x` gives `feature/x`. Without
// such a line the answer is the base branch, which makes slashCreatePR start a new branch before
// it commits.
QString GitCommands::currentBranch()
{
    const QString status = runGit({QStringLiteral("status")});
    const QString prefix = QStringLiteral("On branch ");
    for (const QString &line : status.split(u'\n', Qt::SkipEmptyParts)) {
        QString trimmed = line;
        while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
            trimmed.remove(0, 1);
        if (trimmed.startsWith(prefix))
            return trimmed.mid(prefix.size()).trimmed();
    }
    return QString::fromLatin1(PullRequestBase);
}

QString GitCommands::slashCreatePR(const QString &args)
{
    const QString failTitle = QStringLiteral("Create PR");
    const auto fail
        = [&failTitle](const QString &text) { return ConsoleText::stepsCard(failTitle, errorParagraph(text)); };
    const QString base = QString::fromLatin1(PullRequestBase);

    if (!GitRunner::projectIsRepository())
        return fail(QStringLiteral("Not a git repo. Run `git init` first."));
    const QString token = m_context.snapshot.githubToken;
    if (token.isEmpty())
        return fail(QStringLiteral(
            "No GitHub token. Add a personal access token in the Settings tab (it's used to push and open the PR)."));
    const auto remote = ConsoleText::parseGitHubRemote(runGit({QStringLiteral("remote")}));
    if (!remote)
        return fail(QStringLiteral("No GitHub remote found. Add one:\n  git remote add origin https://")
                    + QString::fromLatin1(ConsoleText::GitHubHost) + QStringLiteral("/<owner>/<repo>.git"));

    const QString branch = currentBranch();
    runGit({QStringLiteral("add"), QStringLiteral(".")});
    const QString diff = stagedDiff();
    const bool hasChanges = !diff.isEmpty();
    // A clean tree on another branch goes on, because commits made there earlier may still need a
    // pull request. Past this check, being on the base branch implies staged changes.
    if (!hasChanges && branch == base)
        return fail(QStringLiteral("Nothing to put in a PR — the working tree is clean and you're on `main`. Make "
                                   "some changes (or let the agent), then run this again."));

    // A title typed by the user wins. Otherwise staged changes are described by the model, and a
    // clean branch `feature/x` gets `Changes from feature/x`. The same text feeds the new branch's
    // name, the commit message and the pull request title, so it has to be settled before those
    // steps.
    QString title = args.trimmed();
    if (title.isEmpty())
        title = hasChanges ? aiCommitMessage(diff).value_or(QString::fromLatin1(FallbackTitle))
                           : QStringLiteral("Changes from ") + branch;

    QString target = branch;
    // The new branch is made before the commit, so that the commit does not land on the base
    // branch. From another branch the work is pushed under that branch's own name.
    if (branch == base) {
        target = ConsoleText::makeAgentBranchName(title);
        const QString output = runGit({QStringLiteral("branch-here"), target});
        if (output.toLower().contains(QStringLiteral("error")))
            return fail(QStringLiteral("Couldn't start a branch: ") + output);
    }
    if (hasChanges) {
        const QString output = runGit({QStringLiteral("commit"), QStringLiteral("-m"), title});
        if (output.toLower().contains(QStringLiteral("error")))
            return fail(QStringLiteral("Commit failed: ") + output);
    }
    // The branch has to be on the remote before the API call, because a pull request refers to a
    // branch that GitHub already holds.
    const QString pushed = runGit({QStringLiteral("push"), QStringLiteral("origin"), target});
    const QString pushedLower = pushed.toLower();
    if (pushedLower.contains(QStringLiteral("error")) || pushedLower.contains(QStringLiteral("fail")))
        return fail(QStringLiteral("Push failed: ") + pushed
                    + QStringLiteral("\n\nCheck that your GitHub token has `repo` scope and the remote is correct."));

    const GitHubApi::OpenedPullRequest opened
        = api().openPullRequestBlocking(remote->owner, remote->repo, token, target, base, title,
                                        QStringLiteral("Opened from VantleAgent (`/git-create-pr`)."));
    const QString where = escapeHTML(remote->owner + u'/' + remote->repo);
    if (opened.url) {
        const QString address = *opened.url;
        const QString link = isHttpAddress(address)
                                 ? QStringLiteral("<a href=\"") + escapeAttribute(address) + QStringLiteral("\">")
                                       + escapeHTML(address) + QStringLiteral("</a>")
                                 : escapeHTML(address);
        return ConsoleText::stepsCard(QStringLiteral("✅ Pull request opened"),
                                      QStringLiteral("<p><b>") + escapeHTML(title)
                                          + QStringLiteral("</b></p>\n<p class='dim'>") + where
                                          + QStringLiteral("  ·  ") + escapeHTML(target) + QStringLiteral(" → ") + base
                                          + QStringLiteral("</p>\n<p>") + link + QStringLiteral("</p>"));
    }
    const QString host = QString::fromLatin1(ConsoleText::GitHubHost);
    // Owner, repository and branch sit inside a quoted href here, so they need the attribute form
    // of escaping; the visible text further down uses escapeHTML alone.
    const QString manual = QStringLiteral("https://") + host + u'/' + escapeAttribute(remote->owner) + u'/'
                           + escapeAttribute(remote->repo) + QStringLiteral("/pull/new/") + escapeAttribute(target);
    return ConsoleText::stepsCard(QStringLiteral("⚠️ Pushed, but couldn't open the PR"),
                                  errorParagraph(opened.error.value_or(QStringLiteral("unknown error")))
                                      + QStringLiteral("\n<p class='dim'>Your branch <code>") + escapeHTML(target)
                                      + QStringLiteral("</code> was pushed.\nOpen the PR manually at\n<a href=\"")
                                      + manual + QStringLiteral("\">") + host + u'/' + where
                                      + QStringLiteral("</a>.</p>"));
}
