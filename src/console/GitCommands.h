#pragma once

#include "console/GitHubApi.h"
#include "console/GitRunner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class UsageStore;
class PythonBridge;
struct ConsoleSnapshot;

// The console's git family: the `git` command with its usage card and token
// gate, `git create-repo` (a GitHub repository, then the remote origin), and
// the two slash commands that commit (/commit) and open a pull request
// (/git-create-pr). Git itself runs in the agent runtime through the
// console's git runner. The `git` command answers the text of its command
// card; the slash commands answer a steps card page.
class GitCommands
{
public:
    struct Context
    {
        PythonBridge &bridge;
        GitRunner &git;
        const ConsoleSnapshot &snapshot;
        // The message to show when the runtime cannot be configured.
        std::function<std::optional<QString>()> ensureConfigured;
        // Where the commit message's usage is counted (posted to its thread).
        UsageStore *usage = nullptr;
    };

    static constexpr auto PullRequestBase = "main";
    static constexpr auto FallbackTitle = "Update from VantleAgent";
    static constexpr int DiffLimit = 6000;

    explicit GitCommands(Context context);

    // The text the `git` card shows for the words after "git".
    QString gitCommand(const QStringList &arguments);
    // The same for the words after "create-repo".
    QString gitCreateRepo(const QStringList &arguments);
    QString slashCommit();
    QString slashCreatePR(const QString &args);
    // The branch `git status` reports, "main" when none can be read.
    QString currentBranch();
    std::optional<QString> aiCommitMessage(const QString &diff);

    static QString usageText();
    static bool isNetworkSubcommand(const QString &word);
    // A model's reply as a commit message: usage lines out, trimmed, first
    // line only, quotes and backquotes stripped from both ends.
    static QString cleanCommitMessage(const QString &printed, UsageStore *usage);
    // The card text for a value placed into an attribute: quotes escaped too.
    static QString escapeAttribute(const QString &text);

private:
    QString runGit(const QStringList &arguments);
    QString stagedDiff();
    QString complete(const QString &system, const QString &user);
    GitHubApi api() const;

    Context m_context;
};
