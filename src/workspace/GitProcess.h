#pragma once

#include "workspace/GitTrust.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What one git command printed (standard output and standard error in one
// stream, decoded as UTF-8) and its exit status; -1 when git did not start.
struct GitResult
{
    QString output;
    int status = -1;
    // Why git did not run to its end (not started, stopped after the
    // time-out, refused the repository), as the user reads it; empty when
    // git ran and exited, whatever its status.
    QString trouble;

    bool ok() const { return status == 0; }
};

// Runs the user's git against a folder. Blocking: call it from a worker,
// never from the window's thread.
class GitProcess
{
public:
    static constexpr auto SystemGit = "/usr/bin/git";
    // A git that has not finished by then is ended: a repository can make it
    // wait for good (a FIFO named as an included configuration file).
    static constexpr int TimeoutMs = 120'000;
    static constexpr auto TimedOutMessage = "git did not answer within %1 seconds and was stopped.";
    static constexpr auto NotStartedMessage = "git could not be started.";

    // /usr/bin/git when it is there, else git from PATH; empty when neither.
    static QString executable();
    // git -C <directory> <arguments...>, pinned to the project `directory`
    // as its work tree and its own git folder (GitWorkTree), with the user's
    // real home so that their identity and configuration apply, and no input
    // to wait for. Unless the user trusts the project, no hook of its and no
    // program that its configuration names runs (GitOverrides); a trusted
    // project's git runs its hooks and configuration as plain git does.
    static GitResult run(const QString &directory, const QStringList &arguments,
                         GitTrust trust = GitTrust::unanswered);
    // The same with only git's standard output as `output`, for output that
    // is parsed: a warning on the error stream (a filter's, a hook's) must
    // not read as an entry.
    static GitResult readOutput(const QString &directory, const QStringList &arguments, GitTrust trust);
    // The name and e-mail of the settings' Git identity, when set, as the
    // author and committer of what git commits under `environment`.
    static void applySettingsIdentity(QProcessEnvironment &environment);
    enum class Outcome { finished, notStarted, timedOut };
    // Starts `process` and waits for it at most the time-out, then stops it.
    static Outcome runBounded(QProcess &process);

    // Tests: a shorter time-out (0 restores the standard one).
    static void setTimeoutForTesting(int ms);

private:
    static GitResult runWith(const QString &directory, const QStringList &arguments, GitTrust trust,
                             QProcess::ProcessChannelMode channels);
};
