#include "console/GitRunner.h"

#include "core/Graphemes.h"
#include "project/ProgramFolder.h"
#include "project/ProjectRoot.h"
#include "runtime/AgentRunHandler.h"
#include "runtime/AgentRunner.h"
#include "runtime/ConsoleRequest.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"

#include <QFileInfo>

namespace {

QString signatureOf(const GitRunner::Identity &identity, qint64 generation)
{
    return identity.name + u'|' + identity.email + u'|' + QString::number(generation);
}

} // namespace

GitRunner::Identity GitRunner::identityOf(const ConsoleSnapshot &snapshot)
{
    return {snapshot.settings.gitName, snapshot.settings.gitEmail, snapshot.githubToken};
}

std::function<void(AgentRunContext &, const QString &)> GitRunner::autoCommitSeam(std::shared_ptr<GitRunner> git)
{
    return [git = std::move(git)](AgentRunContext &context, const QString &prompt) {
        git->autoCommitAfterRun(context.bridge, identityOf(context.snapshot), prompt);
    };
}

QString GitRunner::configureSnippet(const QString &name, const QString &email)
{
    return QStringLiteral("import git_ios\ngit_ios.configure(") + PythonLiteral::base64(name) + QStringLiteral(", ")
           + PythonLiteral::base64(email) + u')';
}

QString GitRunner::gitSnippet(const QStringList &arguments, const QString &projectRoot, const QString &token)
{
    return QStringLiteral("import git_ios\ngit_ios.git(") + PythonLiteral::base64(arguments.join(QChar(0)))
           + QStringLiteral(", ") + PythonLiteral::base64(projectRoot) + QStringLiteral(", ")
           + PythonLiteral::base64(token) + u')';
}

QString GitRunner::run(PythonBridge &bridge, const Identity &identity, const QStringList &arguments)
{
    const QString root = currentProjectRootPath();
    // Whatever the call stages, the program's own folder stays out.
    ProgramFolder::keepOutOfCommits(root);
    const QString call = gitSnippet(arguments, root, identity.token);
    QString failure;
    // The identity and the call must reach the same child: when it dies in
    // between, the next one gets the identity first.
    for (int attempt = 0; attempt < 3; ++attempt) {
        qint64 generation = bridge.generation();
        if (m_identitySig != signatureOf(identity, generation) || !bridge.isChildRunning()) {
            failure = bridge.run(configureSnippet(identity.name, identity.email));
            generation = bridge.generation();
            m_identitySig = signatureOf(identity, generation);
        }
        if (const auto output = bridge.runInGeneration(generation, call))
            return *output;
        m_identitySig.reset();
    }
    return failure.startsWith(QLatin1String(PythonBridge::FailurePrefix))
               ? failure
               : QString::fromLatin1(PythonBridge::FailurePrefix) + QLatin1String(PythonBridge::Exited);
}

bool GitRunner::projectIsRepository()
{
    const QString root = currentProjectRootPath();
    return !root.isEmpty() && QFileInfo::exists(root + QStringLiteral("/.git"));
}

QString GitRunner::autoCommitMessage(const QString &prompt)
{
    // The program's own prompts carry an internal marker and start on a new
    // line: the subject line shows the words only.
    QString words = AgentRunner::withoutTrustedMarker(prompt).trimmed();
    words.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    words.replace(u'\n', u' ');
    words.replace(u'\r', u' ');
    // Whole characters only: a cut never splits an emoji or an accent.
    const QStringList characters = graphemeClusters(words);
    return QStringLiteral("agent: ") + characters.mid(0, AutoCommitPromptLength).join(QString());
}

void GitRunner::autoCommitAfterRun(PythonBridge &bridge, const Identity &identity, const QString &prompt)
{
    if (!projectIsRepository())
        return;
    // Nothing to commit is not an error here: both outputs are dropped.
    run(bridge, identity, {QStringLiteral("add"), QStringLiteral(".")});
    run(bridge, identity, {QStringLiteral("commit"), QStringLiteral("-m"), autoCommitMessage(prompt)});
}
