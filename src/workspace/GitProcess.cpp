#include "workspace/GitProcess.h"

#include "config/SettingsStore.h"
#include "workspace/GitOverrides.h"
#include "workspace/GitWorkTree.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>

QString GitProcess::executable()
{
    const QFileInfo system(QString::fromLatin1(SystemGit));
    if (system.isFile() && system.isExecutable())
        return system.filePath();
    return QStandardPaths::findExecutable(QStringLiteral("git"));
}

void GitProcess::applySettingsIdentity(QProcessEnvironment &environment)
{
    // The identity set on the Git identity page signs the program's own
    // commits, over whatever git's configuration says (or lacks).
    const QString name = SettingsStore::storedGitName().trimmed();
    const QString email = SettingsStore::storedGitEmail().trimmed();
    if (!name.isEmpty()) {
        environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), name);
        environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), name);
    }
    if (!email.isEmpty()) {
        environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), email);
        environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), email);
    }
}

namespace {

std::atomic<int> testTimeoutMs{0};

int timeoutMs()
{
    const int forTests = testTimeoutMs.load();
    return forTests > 0 ? forTests : GitProcess::TimeoutMs;
}

} // namespace

void GitProcess::setTimeoutForTesting(int ms)
{
    testTimeoutMs = ms;
}

GitProcess::Outcome GitProcess::runBounded(QProcess &process)
{
    process.start();
    if (!process.waitForStarted(-1))
        return Outcome::notStarted;
    if (process.waitForFinished(timeoutMs()))
        return Outcome::finished;
    process.kill();
    process.waitForFinished(-1);
    return Outcome::timedOut;
}

namespace {

GitResult troubled(const QString &trouble, const QString &output)
{
    GitResult result;
    result.output = output;
    result.trouble = trouble;
    return result;
}

GitResult timedOut()
{
    const QString message = QString::fromLatin1(GitProcess::TimedOutMessage).arg(timeoutMs() / 1000);
    return troubled(message, message);
}

} // namespace

GitResult GitProcess::run(const QString &directory, const QStringList &arguments, GitTrust trust)
{
    return runWith(directory, arguments, trust, QProcess::MergedChannels);
}

GitResult GitProcess::readOutput(const QString &directory, const QStringList &arguments, GitTrust trust)
{
    return runWith(directory, arguments, trust, QProcess::SeparateChannels);
}

GitResult GitProcess::runWith(const QString &directory, const QStringList &arguments, GitTrust trust,
                              QProcess::ProcessChannelMode channels)
{
    const QString git = executable();
    if (git.isEmpty())
        return troubled(QString::fromLatin1(NotStartedMessage), QString());
    // Pinned whatever the trust: the answer is for this folder and its own
    // repository, never for one its configuration or a link leads to.
    const GitWorkTree where = GitWorkTree::forProject(git, directory);
    if (!where.usable())
        return troubled(where.refusal(), where.refusal());
    const bool trusted = trust == GitTrust::trusted;
    GitOverrides overrides = GitOverrides::none();
    if (!trusted) {
        // The repository's own configuration names no program that runs here.
        bool listingTimedOut = false;
        overrides = GitOverrides::forWorkTree(git, where, &listingTimedOut);
        // A git that hangs reading the configuration would hang again.
        if (listingTimedOut)
            return timedOut();
    }
    QProcessEnvironment environment = overrides.environment();
    where.applyTo(environment);
    // A status read beside a running "add" must not take the index lock from it.
    environment.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    applySettingsIdentity(environment);

    QProcess process;
    process.setProgram(git);
    process.setArguments(QStringList{QStringLiteral("-C"), where.workTree()} + where.options()
                         + overrides.globalOptions()
                         + (trusted ? arguments : GitOverrides::guardedSubcommand(arguments)));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(channels);
    process.setStandardInputFile(QProcess::nullDevice());
    switch (runBounded(process)) {
    case Outcome::notStarted:
        return troubled(QString::fromLatin1(NotStartedMessage), QString());
    case Outcome::timedOut:
        return timedOut();
    case Outcome::finished:
        break;
    }
    GitResult result;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}
