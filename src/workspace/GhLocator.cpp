#include "workspace/GhLocator.h"

#include "project/ChildEnvironment.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// A login shell that waits on something of its own is given up on.
constexpr int ShellTimeoutMs = 15000;

QString loginShellOf(const QProcessEnvironment &environment)
{
    const QString zsh = QStandardPaths::findExecutable(QStringLiteral("zsh"));
    if (!zsh.isEmpty())
        return zsh;
    const QString shell = environment.value(QStringLiteral("SHELL"));
    return shell.isEmpty() ? QStringLiteral("/bin/sh") : shell;
}

} // namespace

GhSearch GhSearch::standard()
{
    return {
        {QStringLiteral("/opt/homebrew/bin/gh"), QStringLiteral("/usr/local/bin/gh"), QStringLiteral("/usr/bin/gh")},
        loginShellOf(QProcessEnvironment::systemEnvironment())};
}

std::optional<QString> findGhExecutable(const GhSearch &search)
{
    for (const QString &place : search.places) {
        const QFileInfo info(place);
        if (info.isFile() && info.isExecutable())
            return place;
    }
    if (search.loginShell.isEmpty())
        return std::nullopt;
    QProcess shell;
    shell.setProgram(search.loginShell);
    shell.setArguments({QStringLiteral("-lc"), QStringLiteral("command -v gh")});
    shell.setProcessEnvironment(ChildEnvironment::forUserTool());
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.start();
    if (!shell.waitForStarted(-1))
        return std::nullopt;
    if (!shell.waitForFinished(ShellTimeoutMs)) {
        shell.kill();
        shell.waitForFinished(-1);
        return std::nullopt;
    }
    const QString found = QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    if (found.isEmpty())
        return std::nullopt;
    return found;
}
