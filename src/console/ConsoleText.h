#pragma once

#include <QList>
#include <QString>

#include <optional>

// One laptop registered with the relay service, as the relay lists it.
struct RelayHostInfo
{
    QString id;
    QString name = QStringLiteral("host");
    QString workspace = QStringLiteral("~");
};

// Small pure helpers several console commands share.
class ConsoleText
{
public:
    struct GitHubRepo
    {
        QString owner;
        QString repo;
        bool operator==(const GitHubRepo &) const = default;
    };

    static constexpr auto GitHubHost = "github.com";

    // The titled "steps" card; title and body go in as given (callers escape).
    static QString stepsCard(const QString &title, const QString &body);
    // The same card as a fragment, for a page that holds more than it.
    static QString stepsFragment(const QString &title, const QString &body);
    // Owner and repository of a GitHub remote, web or secure-shell form; a
    // line of `git remote -v` is read from after its first tab.
    static std::optional<GitHubRepo> parseGitHubRemote(const QString &remote);
    // "agent/" + a slug of the summary (at most 40 characters) + "-HHmmss".
    static QString makeAgentBranchName(const QString &summary);
    static QString agentBranchSlug(const QString &summary);
    // The address after the first "@@SERVE@@" line of the server module's output.
    static std::optional<QString> serverURLFromOutput(const QString &output);
    // "Online hosts:" and one numbered line per host.
    static QString formatRelayHostList(const QList<RelayHostInfo> &hosts);
};
