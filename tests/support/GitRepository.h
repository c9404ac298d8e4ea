#pragma once

#include "support/TempProject.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace vantle::test {

// Writes an executable script (a hook, a filter) for a repository to run,
// making its folder; false when it could not be written.
inline bool writeExecutable(const QString &path, const QByteArray &script)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return false;
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Real git for arranging and checking repositories, outside the code under
// test. The identity lives in the test's home, where the program's git
// children find it too. Git variables a test puts into the program's own
// environment do not reach it.
inline QString gitIn(const QString &folder, const QStringList &arguments, int *status = nullptr)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : environment.keys())
        if (key.startsWith(QLatin1String("GIT_")))
            environment.remove(key);
    environment.insert(QStringLiteral("HOME"), testHome());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-C"), folder} + arguments);
    process.waitForFinished(30000);
    if (status)
        *status = process.exitCode();
    return QString::fromUtf8(process.readAll());
}

inline void writeGitIdentity()
{
    QFile config(testHome() + QStringLiteral("/.gitconfig"));
    config.open(QIODevice::WriteOnly);
    config.write("[user]\n\tname = Test Person\n\temail = person@example.com\n"
                 "[init]\n\tdefaultBranch = main\n[core]\n\tquotePath = true\n");
}

// A pre-commit hook of the user's own (their global core.hooksPath) that
// refuses every commit with `message`; a repository's own hooks never run.
// writeGitIdentity() takes it away again.
inline void refuseCommitsInUsersHook(const QByteArray &message)
{
    const QString hooks = testHome() + QStringLiteral("/git-hooks");
    QDir().mkpath(hooks);
    QFile hook(hooks + QStringLiteral("/pre-commit"));
    hook.open(QIODevice::WriteOnly);
    hook.write("#!/bin/sh\necho '" + message + "'\nexit 1\n");
    hook.close();
    hook.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile config(testHome() + QStringLiteral("/.gitconfig"));
    config.open(QIODevice::Append);
    config.write("[core]\n\thooksPath = " + hooks.toUtf8() + "\n");
}

// A repository in a fresh project folder with the given files committed.
inline void makeRepository(const TempProject &project, const QStringList &committed)
{
    gitIn(project.path(), {QStringLiteral("init")});
    for (const QString &file : committed)
        project.write(file, file.toUtf8() + "\n");
    if (!committed.isEmpty()) {
        gitIn(project.path(), {QStringLiteral("add"), QStringLiteral("-A")});
        gitIn(project.path(), {QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("first")});
    }
}

} // namespace vantle::test
