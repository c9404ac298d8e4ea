#include "workspace/GitProcess.h"

#include "workspace/GitOverrides.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString GitProcess::executable()
{
    const QFileInfo system(QString::fromLatin1(SystemGit));
    if (system.isFile() && system.isExecutable())
        return system.filePath();
    return QStandardPaths::findExecutable(QStringLiteral("git"));
}

GitResult GitProcess::run(const QString &directory, const QStringList &arguments)
{
    const QString git = executable();
    if (git.isEmpty())
        return {};
    // The repository's own configuration names no program that runs here.
    const GitOverrides overrides = GitOverrides::forFolder(git, directory);
    QProcessEnvironment environment = overrides.environment();
    // A status read beside a running "add" must not take the index lock from it.
    environment.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));

    QProcess process;
    process.setProgram(git);
    process.setArguments(QStringList{QStringLiteral("-C"), directory} + overrides.globalOptions()
                         + GitOverrides::guardedSubcommand(arguments));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return {};
    process.waitForFinished(-1);
    GitResult result;
    result.output = QString::fromUtf8(process.readAll());
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}
