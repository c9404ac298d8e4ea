#include "console/ShellFallback.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vantle::test::TempProject;

namespace {

QProcessEnvironment environmentWithHome(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_qs, home);
    env.insert(u"ZDOTDIR"_qs, env.value(u"HOME"_qs));
    return env;
}

TEST(ShellFallback, prefers_zsh_as_a_login_shell_and_runs_bash_without_start_up_files)
{
    const auto zsh = ShellFallback::commandFor(u"npm --version"_qs, true);
    EXPECT_EQ(zsh.program, u"/bin/zsh"_qs);
    EXPECT_EQ(zsh.arguments, (QStringList{u"-lc"_qs, u"npm --version"_qs}));
    const auto bash = ShellFallback::commandFor(u"npm --version"_qs, false);
    EXPECT_EQ(bash.program, u"/bin/bash"_qs);
    EXPECT_EQ(bash.arguments.last(), u"npm --version"_qs);
    EXPECT_TRUE(bash.arguments.contains(u"--noprofile"_qs));
}

TEST(ShellFallback, answers_with_output_or_command_not_found)
{
    TempProject project;
    ShellFallback shell;
    const auto env = environmentWithHome(project.path());
    struct Case
    {
        QString line;
        QString expected;
    };
    const Case cases[] = {
        {u"pwd"_qs, project.path() + u"\n"_qs},
        {u"printf 'a\\nb'"_qs, u"a\nb"_qs}, // not trimmed, no line break added
        {u"echo out; echo err >&2"_qs, u"out\nerr\n"_qs}, // both streams, one pipe
        {u"false"_qs, u"false: command not found"_qs}, // nothing printed, status 1
        {u"true"_qs, QString()}, // nothing printed, status 0
        {u"  exit 3  "_qs, u"exit: command not found"_qs}, // first word after blanks
        {u"printf '\\377ok'"_qs, QString(QChar(0xFFFD)) + u"ok"_qs}, // invalid UTF-8 replaced
        {u"cat"_qs, QString()}, // stdin is /dev/null: ends at once
        {u"echo $HOME"_qs, project.path() + u"\n"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shell.run(c.line, project.path(), env), c.expected) << c.line.toStdString();
}

TEST(ShellFallback, does_not_run_the_project_dot_files)
{
    TempProject project;
    project.write(u".zshenv"_qs, "touch zshenv-ran\n");
    project.write(u".zprofile"_qs, "touch zprofile-ran\n");
    project.write(u".profile"_qs, "touch profile-ran\n");
    project.write(u".bash_profile"_qs, "touch bash-profile-ran\n");
    ShellFallback shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_qs, project.path());
    env.insert(u"ZDOTDIR"_qs, QDir::tempPath());
    EXPECT_EQ(shell.run(u"echo ok"_qs, project.path(), env), u"ok\n"_qs);
    for (const char *marker : {"zshenv-ran", "zprofile-ran", "profile-ran", "bash-profile-ran"})
        EXPECT_FALSE(project.exists(QString::fromLatin1(marker))) << marker;
}

TEST(ShellFallback, stop_ends_a_command_that_never_ends_and_keeps_its_output)
{
    TempProject project;
    ShellFallback shell;
    const auto env = environmentWithHome(project.path());
    std::atomic<bool> done = false;
    QString output;
    std::thread worker([&] {
        // A child of the shell that keeps running after it: the whole group ends.
        output = shell.run(u"echo first; sleep 60 & echo second; touch printed; tail -f /dev/null"_qs, project.path(),
                           env);
        done = true;
    });
    ASSERT_TRUE(vantle::test::waitUntil([&] { return project.exists(u"printed"_qs); }));
    shell.stop();
    // tail -f never ends by itself: only the stop can end the command.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return done.load(); }, 30000));
    worker.join();
    EXPECT_EQ(output, u"first\nsecond\n"_qs);
    EXPECT_FALSE(shell.isRunning());
}

TEST(ShellFallback, stop_kills_a_command_that_ignores_the_polite_signal)
{
    TempProject project;
    ShellFallback shell;
    const auto env = environmentWithHome(project.path());
    std::atomic<bool> done = false;
    QString output;
    std::thread worker([&] {
        // The ignored signal is inherited: tail ignores it too, and never ends by itself.
        output = shell.run(u"trap '' TERM; touch trapped; tail -f /dev/null"_qs, project.path(), env);
        done = true;
    });
    ASSERT_TRUE(vantle::test::waitUntil([&] { return project.exists(u"trapped"_qs); }));
    shell.stop();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return done.load(); }, 30000));
    worker.join();
    EXPECT_EQ(output, u"trap: stopped"_qs);
}

TEST(ShellFallback, a_stop_holds_until_the_next_line_begins)
{
    TempProject project;
    ShellFallback shell;
    const auto env = environmentWithHome(project.path());
    shell.stop(); // nothing runs yet: the stop still holds for what comes next
    EXPECT_EQ(shell.run(u"touch made"_qs, project.path(), env), u"touch: stopped"_qs);
    EXPECT_FALSE(project.exists(u"made"_qs));
    shell.beginLine();
    EXPECT_EQ(shell.run(u"touch made"_qs, project.path(), env), QString());
    EXPECT_TRUE(project.exists(u"made"_qs));
}

} // namespace
