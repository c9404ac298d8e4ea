#pragma once

#include "workspace/GhLocator.h"
#include "workspace/GitChange.h"
#include "workspace/GitProcess.h"
#include "workspace/GitTrust.h"
#include "workspace/GitTrustStore.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QProcess;
struct GitStatus;

// The state and the git operations behind the source-control panel. Every
// operation reads the current project root when it starts, runs git on a
// worker and publishes the result here on the main thread; nothing is
// serialised, so of two overlapping refreshes the one that finishes last
// wins. A result that arrives after the model is gone is dropped.
class SourceControlModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRepo READ isRepo NOTIFY isRepoChanged)
    Q_PROPERTY(bool hasRead READ hasRead NOTIFY hasReadChanged)
    Q_PROPERTY(QString gitError READ gitError NOTIFY gitErrorChanged)
    Q_PROPERTY(QString branch READ branch NOTIFY branchChanged)
    Q_PROPERTY(QList<GitChange> staged READ staged NOTIFY stagedChanged)
    Q_PROPERTY(QList<GitChange> changes READ changes NOTIFY changesChanged)
    Q_PROPERTY(QString graph READ graph NOTIFY graphChanged)
    Q_PROPERTY(QString commitMessage READ commitMessage WRITE setCommitMessage NOTIFY commitMessageChanged)
    Q_PROPERTY(QString commitError READ commitError NOTIFY commitErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool publishing READ publishing NOTIFY publishingChanged)
    Q_PROPERTY(QString publishLog READ publishLog NOTIFY publishLogChanged)
    Q_PROPERTY(bool publishFailed READ publishFailed NOTIFY publishFailedChanged)

public:
    struct Diff
    {
        QString title;
        QString text;
    };

    static constexpr auto NewUntrackedFile = "(new untracked file)";
    static constexpr auto NoTextualDiff = "(no textual diff)";
    static constexpr auto GraphCommitLimit = "-30";

    explicit SourceControlModel(QObject *parent = nullptr, GhSearch ghSearch = GhSearch::standard());
    ~SourceControlModel() override;

    bool isRepo() const { return m_isRepo; }
    // Whether a refresh has published yet; until then nothing shown is git's.
    bool hasRead() const { return m_hasRead; }
    // Why the last refresh could not read the folder at all: git did not
    // answer, did not start, or the project's repository was refused. Empty
    // once git has answered, also with "not a repository". isRepo is false
    // while it is set.
    QString gitError() const { return m_gitError; }
    QString branch() const { return m_branch; }
    QList<GitChange> staged() const { return m_staged; }
    QList<GitChange> changes() const { return m_changes; }
    QString graph() const { return m_graph; }
    QString commitMessage() const { return m_commitMessage; }
    void setCommitMessage(const QString &message);
    // What git printed when it refused the last commit; empty otherwise.
    QString commitError() const { return m_commitError; }
    bool busy() const { return m_busy; }
    // The diff the panel shows in its sheet while set.
    std::optional<Diff> diff() const { return m_diff; }
    void clearDiff();
    // The entry whose discard awaits the user's answer; the panel sets and clears it.
    std::optional<GitChange> discarding() const { return m_discarding; }
    void setDiscarding(const std::optional<GitChange> &change);
    bool publishing() const { return m_publishing; }
    QString publishLog() const { return m_publishLog; }
    // The last publish ended without publishing; the next one clears it.
    bool publishFailed() const { return m_publishFailed; }
    // The folder the last refresh read, as the trust answers know it (its
    // canonical path; empty when it does not exist), and the user's answer
    // for it. Every operation runs git as that answer says when it starts.
    QString trustFolder() const { return m_trustFolder; }
    GitTrust trust() const { return m_trust; }
    // Records the user's answer for `folderKey` (as trustFolder gives it);
    // for the folder on show it takes effect at once, with a refresh.
    void setTrust(const QString &folderKey, bool trusted);

    // Re-reads branch, entries and graph. A folder that is not a work tree
    // turns isRepo false and keeps the last lists.
    void refresh();
    void stage(const GitChange &change);
    void unstage(const GitChange &change);
    void stageAll();
    void initRepository();
    // A tracked entry is restored from the index; an untracked file or
    // folder is removed from disk, only inside the project, a link itself
    // and never what it points to.
    void discard(const GitChange &change);
    // Commits the staged entries with the trimmed message; a refused commit
    // keeps the message and publishes git's output as commitError.
    void commit();
    void loadDiff(const GitChange &change);
    // Makes the project a GitHub repository: init and commit when needed,
    // then "gh repo create … --push"; progress goes into publishLog.
    void publish(bool isPrivate, const QString &name);

    // The arguments given to gh, in order.
    static QStringList ghArguments(const QString &name, bool isPrivate, const QString &folder);
    // The diff query for an entry: the staged diff when the index holds a change.
    static QStringList diffArguments(const GitChange &change);

signals:
    void isRepoChanged();
    void hasReadChanged();
    void gitErrorChanged();
    void branchChanged();
    void stagedChanged();
    void changesChanged();
    void graphChanged();
    void commitMessageChanged();
    void commitErrorChanged();
    void busyChanged();
    void diffChanged();
    void discardingChanged();
    void publishingChanged();
    void publishLogChanged();
    void publishFailedChanged();
    void trustChanged();
    // After each refresh has published what it read (also when nothing changed).
    void refreshFinished();

private:
    struct StatusRead
    {
        bool ok = false;
        QString trouble;
        QString statusOutput;
        QString graph;
        QString trustKey;
        GitTrust trust = GitTrust::unanswered;
    };
    static StatusRead readStatus(const QString &folder, const GitTrustStore &answers);
    static void removeUntracked(const QString &root, const QString &relative);

    QCoro::Task<> refreshIn(QString folder);
    QCoro::Task<> runThenRefresh(QStringList arguments);
    // Runs one step on the pool, trusted or not as the answers given so far
    // say, then refreshes.
    QCoro::Task<> runStepThenRefresh(
        std::function<QFuture<GitResult>(const QString &folder, const GitTrustStore &trust)> step);
    QCoro::Task<> commitStaged(QString message);
    QCoro::Task<> discardUntracked(GitChange change);
    QCoro::Task<> diffOf(GitChange change);
    QCoro::Task<> publishFlow(QString folder, bool isPrivate, QString name, GitTrustStore trust);
    // gh pushes with git, under the same overrides as the program's own git.
    void startGh(const QString &gh, const QString &folder, bool isPrivate, const QString &name,
                 const QProcessEnvironment &environment);
    // Every ending of a publish refreshes: whatever step it ended at, the
    // panel then shows the folder as it is.
    void finishPublish(const QString &line, bool published = false);

    void applyStatus(const StatusRead &read);
    void setBusy(bool busy);
    void setCommitError(const QString &error);
    void setPublishing(bool publishing);
    void setPublishFailed(bool failed);
    void appendPublishLog(const QString &text);

    GhSearch m_ghSearch;
    bool m_isRepo = true;
    bool m_hasRead = false;
    QString m_gitError;
    QString m_branch;
    QList<GitChange> m_staged;
    QList<GitChange> m_changes;
    QString m_graph;
    QString m_commitMessage;
    QString m_commitError;
    bool m_busy = false;
    std::optional<Diff> m_diff;
    std::optional<GitChange> m_discarding;
    bool m_publishing = false;
    QString m_publishLog;
    bool m_publishFailed = false;
    QString m_trustFolder;
    GitTrust m_trust = GitTrust::unanswered;
    QPointer<QProcess> m_gh;
    QStringDecoder m_ghDecoder;
};
