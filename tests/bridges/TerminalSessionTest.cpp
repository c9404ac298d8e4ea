#include "BridgeTestSupport.h"

#include "bridges/TerminalSession.h"
#include "bridges/TerminalShell.h"
#include "project/ChildEnvironment.h"
#include "support/Processes.h"

#include <QFile>
#include <QSignalSpy>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace vantle::test;

namespace {

// A real shell on a real pseudo-terminal in the project folder.
class TerminalSessionTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        ChildEnvironment::setProjectHome(project.path());
    }
    void TearDown() override
    {
        BridgeTest::TearDown();
        ChildEnvironment::resetForTesting();
    }

    static PtyLaunch shellLaunch(const QString &program, const QString &folder)
    {
        PtyLaunch launch;
        launch.program = program;
        launch.arguments = TerminalShell::arguments(program);
        launch.environment = ChildEnvironment::forTerminal(program);
        launch.workingDirectory = folder;
        return launch;
    }

    // Starts `program` and waits for its first prompt.
    void startShell(TerminalSession &session, const QString &program = QStringLiteral("/bin/bash"))
    {
        ASSERT_TRUE(session.start(shellLaunch(program, project.path())));
        ASSERT_TRUE(waitUntil([&] { return !session.screen().screenText().trimmed().isEmpty(); }, 10000))
            << program.toStdString();
    }

    QString screen(const TerminalSession &session) const { return session.screen().screenText(); }
};

TEST_F(TerminalSessionTest, the_agent_runs_commands_in_a_real_shell_in_the_project_folder)
{
    TerminalSession session;
    startShell(session);
    terminals.registerView(&session);
    startBridge();

    request({{"id", "pwd1"}, {"command", "pwd"}});
    EXPECT_EQ(awaitAnswer(QStringLiteral("pwd1")),
              (QJsonObject{{"id", "pwd1"}, {"ok", true}, {"output", project.path()}, {"exitCode", 0}}));

    request({{"id", "fail1"}, {"command", "printf 'no\\n'; (exit 3)"}});
    const QJsonObject failed = awaitAnswer(QStringLiteral("fail1"));
    EXPECT_EQ(failed.value("output").toString(), QStringLiteral("no"));
    EXPECT_EQ(failed.value("exitCode").toInt(), 3);
    EXPECT_TRUE(failed.value("ok").toBool());

    // More lines than the terminal has rows: the echo has scrolled away.
    request({{"id", "many"}, {"command", "seq 1 60"}});
    const QString many = awaitAnswer(QStringLiteral("many")).value("output").toString();
    EXPECT_TRUE(many.endsWith(QStringLiteral("\n59\n60"))) << many.toStdString();
    EXPECT_FALSE(many.contains(QStringLiteral("VANTLE"))) << many.toStdString();

    // A long command wraps its echo over several rows.
    const QString word(70, u'w');
    request({{"id", "wrap"}, {"command", QStringLiteral("echo %1 | wc -c").arg(word)}});
    EXPECT_EQ(awaitAnswer(QStringLiteral("wrap")).value("output").toString(), QStringLiteral("71"));
}

TEST_F(TerminalSessionTest, a_shell_that_has_exited_drops_the_typing_and_the_request_times_out)
{
    TerminalSession session;
    startShell(session);
    QSignalSpy finished(&session, &TerminalSession::finished);
    session.sendToProcess("exit\n");
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 10000));
    EXPECT_FALSE(session.isRunning());
    EXPECT_TRUE(session.hasProcess());

    terminals.registerView(&session);
    startBridge();
    request({{"id", "dead"}, {"command", "echo hi"}, {"timeout", 1}});
    const QString error = awaitAnswer(QStringLiteral("dead"), 10000).value("error").toString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Command timed out after 1s (it may still be running")))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(screen(session))) << error.toStdString();
}

TEST_F(TerminalSessionTest, no_start_up_file_of_the_project_runs_in_the_shell)
{
    // Each start-up file a project could hold writes a marker.
    const QStringList dotFiles{".zshenv",       ".zprofile",   ".zshrc",   ".zlogin", ".bashrc",
                               ".bash_profile", ".bash_login", ".profile", ".kshrc"};
    for (const QString &name : dotFiles)
        project.write(name, "touch \"" + project.filePath(QStringLiteral("RAN") + name).toUtf8() + "\"\n");
    // The real home has a .zshrc of its own, so zsh does not ask to make one.
    QFile ownRc(ChildEnvironment::realHome() + QStringLiteral("/.zshrc"));
    ASSERT_TRUE(ownRc.open(QIODevice::WriteOnly));
    ownRc.write("PS1='own> '\n");
    ownRc.close();

    for (const QString &shell : {QStringLiteral("/bin/zsh"), QStringLiteral("/bin/bash"), QStringLiteral("/bin/sh")}) {
        TerminalSession session;
        startShell(session, shell);
        session.sendToProcess("echo HO''ME=$HOME\n");
        EXPECT_TRUE(waitUntil(
            [&] { return screen(session).contains(QStringLiteral("HOME=") + ChildEnvironment::realHome()); }))
            << shell.toStdString() << "\n"
            << screen(session).toStdString();
        if (shell.endsWith(u"zsh")) {
            EXPECT_TRUE(screen(session).contains(QStringLiteral("own>"))) << screen(session).toStdString();
        }
        session.terminate();
    }
    const QStringList ran = QDir(project.path()).entryList({QStringLiteral("RAN*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();
}

TEST_F(TerminalSessionTest, the_shell_keeps_the_users_home_and_none_of_the_projects_dot_files)
{
    const QByteArray ran = project.filePath(QStringLiteral("RAN")).toUtf8();
    project.write(QStringLiteral(".bashrc"), "touch '" + ran + ".bashrc'\n");
    project.write(QStringLiteral(".bash_aliases"), "touch '" + ran + ".bash_aliases'\n");
    project.write(QStringLiteral(".inputrc"), "set completion-query-items 4242\n");
    // The user's own .bashrc, as distributions ship it, reads ~/.bash_aliases.
    const QString ownRc = ChildEnvironment::realHome() + QStringLiteral("/.bashrc");
    QFile rc(ownRc);
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write("[ -f ~/.bash_aliases ] && . ~/.bash_aliases\nPS1='own$ '\n");
    rc.close();

    TerminalSession session;
    startShell(session);
    session.sendToProcess("pwd; echo HO''ME=$HOME; bind -v | grep completion-query\n");
    const bool answered = waitUntil([&] { return screen(session).contains(QStringLiteral("completion-query-items ")); });
    const QString shown = screen(session);
    session.terminate();
    QFile::remove(ownRc);

    ASSERT_TRUE(answered) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("HOME=") + ChildEnvironment::realHome() + u'\n')) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'\n' + project.path())) << "the project stays the working folder";
    EXPECT_FALSE(shown.contains(QStringLiteral("4242"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("own$"))) << shown.toStdString();
    const QStringList markers = QDir(project.path()).entryList({QStringLiteral("RAN*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(markers.isEmpty()) << markers.join(u' ').toStdString();
}

TEST_F(TerminalSessionTest, the_shell_gets_no_descriptor_of_the_program)
{
    // A descriptor the program left inheritable, far from the standard ones.
    const int low = ::open("/dev/null", O_RDONLY);
    const int stray = ::fcntl(low, F_DUPFD, 200);
    ::close(low);
    ASSERT_GE(stray, 200);
    TerminalSession session;
    PtyLaunch launch = shellLaunch(QStringLiteral("/bin/sh"), project.path());
    // The shell's own descriptors, less the one its listing opens.
    launch.arguments = {QStringLiteral("-c"), QStringLiteral("for f in /proc/$$/fd/*; do [ \"${f##*/}\" -gt 3 ] && "
                                                             "echo LEAK ${f##*/}; done; echo END")};
    ASSERT_TRUE(session.start(launch));
    ASSERT_TRUE(waitUntil([&] { return screen(session).contains(QStringLiteral("END")); }, 10000));
    ::close(stray);
    EXPECT_FALSE(screen(session).contains(QStringLiteral("LEAK"))) << screen(session).toStdString();
}

TEST_F(TerminalSessionTest, a_missing_shell_falls_back_and_one_that_cannot_start_says_so)
{
    EXPECT_EQ(TerminalShell::program(QStringLiteral("/nonexistent/fish")), QStringLiteral("/bin/zsh"));
    EXPECT_EQ(TerminalShell::program(QString()), QStringLiteral("/bin/zsh"));
    EXPECT_EQ(TerminalShell::program(QStringLiteral("/bin/bash")), QStringLiteral("/bin/bash"));
    EXPECT_EQ(TerminalShell::arguments(QStringLiteral("/bin/zsh")), QStringList{QStringLiteral("-il")});

    TerminalSession session;
    PtyLaunch launch = shellLaunch(project.filePath(QStringLiteral("not-a-shell")), project.path());
    ASSERT_TRUE(session.start(launch));
    ASSERT_TRUE(waitUntil([&] { return !session.isRunning(); }, 10000));
    const QString expected = QStringLiteral("Could not start ") + launch.program + u'.';
    const QStringList lines = screen(session).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList{expected});
}

TEST_F(TerminalSessionTest, ending_a_shell_that_ignores_the_hang_up_kills_and_reaps_it_off_the_thread)
{
    TerminalSession session;
    PtyLaunch launch = shellLaunch(QStringLiteral("/bin/sh"), project.path());
    launch.arguments = {QStringLiteral("-c"), QStringLiteral("trap '' HUP; echo READY; while :; do sleep 1; done")};
    ASSERT_TRUE(session.start(launch));
    ASSERT_TRUE(waitUntil([&] { return screen(session).contains(QStringLiteral("READY")); }, 10000));
    const qint64 pid = session.process()->pid();
    QSignalSpy finished(&session, &TerminalSession::finished);
    session.terminate();
    // terminate() returned without waiting: the terminal is closed, the child still there.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(session.isRunning());
    EXPECT_EQ(::kill(pid_t(pid), 0), 0);
    // Killed after the grace period and reaped: the id is gone for good.
    EXPECT_TRUE(waitUntil([&] { return ::kill(pid_t(pid), 0) != 0; }, PtyProcess::KillGraceMs + 8000));
}

} // namespace
