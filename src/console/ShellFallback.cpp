/*
 * Runs one command line in a shell, waits for its end and returns its merged output, while another
 * thread may ask it to stop. The mutex guards the two shared values, the stop flag and the process
 * group, and is held only briefly so that stop() can get in while run() waits. beginLine() clears
 * the flag before the first stage of a line; from then on a stop holds for every later run() until
 * the next beginLine().
 */
#include "console/ShellFallback.h"

#include "console/ConsoleLineClassification.h"
#include "core/AppLog.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <unistd.h>

namespace {

// The name used in the short answers: "git push" gives "git", and a blank line gives "?".
QString firstWord(const QString &line)
{
    const QStringList words = trimBlanks(line).split(
        QRegularExpression(u"\\h+"_qs, QRegularExpression::UseUnicodePropertiesOption), Qt::SkipEmptyParts);
    return words.isEmpty() ? u"?"_qs : words.first();
}

} // namespace

// The line is passed as one argument, so the shell alone does the splitting and quoting.
ShellFallback::Command ShellFallback::commandFor(const QString &line, bool zshInstalled)
{
    if (zshInstalled)
        return {QString::fromLatin1(ZshPath), {u"-lc"_qs, line}};
    return {QString::fromLatin1(BashPath), {u"--noprofile"_qs, u"--norc"_qs, u"-c"_qs, line}};
}

ShellFallback::Command ShellFallback::commandFor(const QString &line)
{
    const QFileInfo zsh(QString::fromLatin1(ZshPath));
    return commandFor(line, zsh.isFile() && zsh.isExecutable());
}

QString ShellFallback::run(const QString &line, const QString &workingFolder, const QProcessEnvironment &environment)
{
    const Command command = commandFor(line);
    const QString notFound = firstWord(line) + u": command not found"_qs;

    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A session of its own: its own process group, and no terminal to ask a
    // password on, so nothing waits for input that never comes.
    process.setChildProcessModifier([] { ::setsid(); });

    if (stopRequested())
        return firstWord(line) + u": stopped"_qs;
    process.start();
    if (!process.waitForStarted(-1)) {
        appLog(u"⚠️ ShellFallback: could not start "_qs + command.program);
        return notFound;
    }
    // A stop() that came after the check above but before the group was stored found no group to
    // signal. The flag, read under the same lock that stores the group, catches that case, and the
    // signal is sent here.
    bool stopped = false;
    {
        std::lock_guard lock(m_mutex);
        m_group = pid_t(process.processId());
        stopped = m_stopRequested;
    }
    if (stopped)
        ::kill(-pid_t(process.processId()), SIGTERM);

    // No time-out: the line lasts as long as the command, unless stopped.
    QDeadlineTimer killAt(QDeadlineTimer::Forever);
    // Polls every 100 ms. The first poll that sees the stop starts the 400 ms grace period, and
    // the first poll after it has run out sends SIGKILL, so a stubborn command ends roughly 400 to
    // 600 ms after stop().
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        std::lock_guard lock(m_mutex);
        if (!m_stopRequested)
            continue;
        if (killAt.isForever())
            killAt.setRemainingTime(KillGraceMs);
        else if (killAt.hasExpired())
            ::kill(-m_group, SIGKILL);
    }

    QByteArray bytes = process.readAll();
    {
        std::lock_guard lock(m_mutex);
        // From here on stop() sends no signal and isRunning() is false; the system may give the
        // old number to another process.
        m_group = 0;
        stopped = m_stopRequested;
    }
    const QString output = QString::fromUtf8(bytes);
    // Output wins over every other result: a stopped or failed command that printed something
    // returns just that.
    if (!output.isEmpty())
        return output;
    if (stopped)
        return firstWord(line) + u": stopped"_qs;
    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return succeeded ? QString() : notFound;
}

void ShellFallback::beginLine()
{
    std::lock_guard lock(m_mutex);
    m_stopRequested = false;
}

bool ShellFallback::stopRequested() const
{
    std::lock_guard lock(m_mutex);
    return m_stopRequested;
}

void ShellFallback::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopRequested = true;
    // The test matters: with a group of 0, kill() would signal this program's own process group.
    // The lock keeps run() from clearing the group between the test and the signal.
    if (m_group > 0)
        ::kill(-m_group, SIGTERM);
}

bool ShellFallback::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_group > 0;
}
