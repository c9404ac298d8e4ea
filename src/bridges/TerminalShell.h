#pragma once

#include "bridges/PtyProcess.h"

#include <QString>
#include <QStringList>

// Which shell the integrated terminal runs and how: the user's SHELL as an
// interactive login shell, started so that no start-up file of the project
// folder (the shell's HOME) runs.
class TerminalShell
{
public:
    static constexpr auto DefaultShell = "/bin/zsh";

    // `shellVariable` is the program's SHELL (empty when unset). A shell that
    // does not exist falls back to zsh, then to bash.
    static QString program(const QString &shellVariable);
    // zsh: "-il" (its start-up files come from ZDOTDIR, the real home); bash:
    // no profile and the real home's .bashrc; any other shell: interactive
    // without a login, so that it reads no profile from HOME.
    static QStringList arguments(const QString &program);
    // The whole launch in `workingDirectory` with the program's SHELL.
    static PtyLaunch launch(const QString &workingDirectory, int rows, int columns);
};
