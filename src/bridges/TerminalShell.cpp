#include "bridges/TerminalShell.h"

#include "project/ChildEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <unistd.h>

namespace {

bool isExecutable(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

} // namespace

QString TerminalShell::program(const QString &shellVariable)
{
    const QString wanted = shellVariable.isEmpty() ? QString::fromLatin1(DefaultShell) : shellVariable;
    for (const QString &candidate :
         {wanted, QString::fromLatin1(DefaultShell), QStringLiteral("/usr/bin/zsh"), QStringLiteral("/bin/bash")}) {
        if (isExecutable(candidate))
            return candidate;
    }
    // Nothing runs; the terminal shows that it could not start this one.
    return wanted;
}

QStringList TerminalShell::arguments(const QString &program)
{
    const QString name = QFileInfo(program).fileName();
    if (name == u"zsh")
        return {QStringLiteral("-il")};
    if (name == u"bash")
        return {QStringLiteral("--noprofile"), QStringLiteral("--rcfile"),
                ChildEnvironment::realHome() + QStringLiteral("/.bashrc"), QStringLiteral("-i")};
    return {QStringLiteral("-i")};
}

PtyLaunch TerminalShell::launch(const QString &workingDirectory, int rows, int columns)
{
    PtyLaunch launch;
    launch.program = program(QProcessEnvironment::systemEnvironment().value(QStringLiteral("SHELL")));
    launch.arguments = arguments(launch.program);
    launch.environment = ChildEnvironment::forTerminal(launch.program);
    launch.workingDirectory = workingDirectory;
    launch.rows = rows;
    launch.columns = columns;
    return launch;
}
