#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <mutex>

#include <sys/types.h>

// Runs a console line the program does not answer itself in a login shell:
// zsh when installed (the user's own dot-files through ZDOTDIR), else bash
// without any start-up files, since HOME is the project and a cloned
// project's .profile must not run. The command reads from /dev/null and runs
// in its own session and process group, so that stop() from any thread ends
// it together with everything it started.
class ShellFallback
{
public:
    static constexpr auto ZshPath = "/bin/zsh";
    static constexpr auto BashPath = "/bin/bash";
    // After SIGTERM a command that is still alive this long is killed.
    static constexpr int KillGraceMs = 400;

    struct Command
    {
        QString program;
        QStringList arguments;
    };

    // The shell and its arguments for a line, given which shells exist.
    static Command commandFor(const QString &line, bool zshInstalled);
    static Command commandFor(const QString &line);

    // Runs the line to its end on the calling thread and returns what it
    // printed (standard output and error together). An empty output of a
    // failed, stopped or unstartable command gives the line's first word
    // with ": command not found" or ": stopped". After a stop nothing starts
    // until beginLine().
    QString run(const QString &line, const QString &workingFolder, const QProcessEnvironment &environment);

    // A new console line starts: a stop of the previous one no longer counts.
    // A line of several stages calls this once, so a stop ends all of them.
    void beginLine();
    // Any thread: ends the running command's process group, if there is one,
    // and keeps later commands of the same line from starting.
    void stop();
    bool stopRequested() const;
    bool isRunning() const;

private:
    mutable std::mutex m_mutex;
    pid_t m_group = 0;
    bool m_stopRequested = false;
};
