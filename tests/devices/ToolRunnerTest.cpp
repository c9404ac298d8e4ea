/*
 * These tests run real child processes through ProcessToolRunner, with FakeDeveloperTools standing
 * in for Xcode's programs on PATH. A test first sets a rule for what the fake prints, how it exits
 * or whether it hangs, then runs it and checks the output, the status and the calls the fake
 * recorded. Blocking runs go to a worker thread so that the test thread can watch them, call
 * endAll or quit the program meanwhile. The tests about ending a run also read process ids from
 * files to check that the tool and its helper are gone.
 */
#include "devices/LineBuffer.h"
#include "devices/ProcessToolRunner.h"
#include "devices/ToolLocator.h"
#include "project/ChildEnvironment.h"
#include "project/ProjectStore.h"
#include "support/FakeDeveloperTools.h"
#include "support/Processes.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using vantle::test::FakeDeveloperTools;
using vantle::test::TempProject;

namespace {

// The path a caller asks for is not the one that runs: the lookup takes its last part and searches
// PATH, which is how the fakes get found.
const QString Xcrun = QStringLiteral("/usr/bin/xcrun");

// Builds the reply of a fake tool: what it prints on standard output and the status it exits with.
QJsonObject says(const QString &out, int exit = 0)
{
    return {{QStringLiteral("stdout"), out}, {QStringLiteral("exit"), exit}};
}

// Collects what a stream delivers. The counters are atomic because the callback writes them on
// another thread than the one that reads them.
struct Streamed
{
    LineBuffer text;
    std::atomic_int pieces = 0;
    std::atomic_bool onWindowThread = false;
};

// The callback holds a reference to `into`, so the caller must keep that object alive until the
// returned task has finished. The calling thread is remembered here, before the run, to be
// compared with the thread each piece arrives on.
QCoro::Task<int> streamInto(ToolRunner &runner, const QString &tool, const QStringList &args, Streamed &into)
{
    QThread *window = QThread::currentThread();
    return runner.stream(tool, args, [&into, window](const QString &piece) {
        into.text.append(piece);
        ++into.pieces;
        if (QThread::currentThread() == window)
            into.onWindowThread = true;
    });
}

} // namespace

class ToolRunnerTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }

    TempProject project;
    // Declared last and so destroyed first, while the project folder and the store still exist.
    ProcessToolRunner runner;
};

TEST_F(ToolRunnerTest, run_tool_returns_megabytes_of_both_streams_interleaved_as_written)
{
    FakeDeveloperTools tools;
    QJsonArray chunks;
    QString expected;
    // Even chunks go to standard output and odd ones to standard error, so the streams alternate
    // at every chunk and any reordering shows up in the comparison.
    for (int i = 0; i < 1600; ++i) {
        const int fd = i % 2 ? 2 : 1;
        // The letter takes two bytes in UTF-8, so a read may end in the middle of one; decoding
        // each read on its own would damage the text. 1600 chunks of over 4000 bytes pass the 6
        // MiB checked below.
        const QString text = QStringLiteral("%1-%2-").arg(fd).arg(i) + QString(2000, u'é') + u'\n';
        chunks.append(QJsonObject{{QStringLiteral("fd"), fd}, {QStringLiteral("text"), text}});
        expected += text;
    }
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("big")}, {{QStringLiteral("chunks"), chunks}});

    // runTool blocks until the tool ends, so it runs on a worker while this thread keeps the time
    // limit.
    QFuture<QString> run = QtConcurrent::run([this] { return runner.runTool(Xcrun, {QStringLiteral("big")}); });
    ASSERT_TRUE(vantle::test::waitUntil([&] { return run.isFinished(); }, 60000));

    EXPECT_GT(expected.toUtf8().size(), 6 * 1024 * 1024);
    EXPECT_EQ(run.result().size(), expected.size());
    // Compared as a bool, so a failure doesn't print megabytes of text.
    EXPECT_TRUE(run.result() == expected);
}

TEST_F(ToolRunnerTest, stream_hands_pieces_over_on_a_worker_and_delivers_output_printed_just_before_exit)
{
    FakeDeveloperTools tools;
    // The last line is written right before the exit, so it is lost if the runner stops reading as
    // soon as the process ends.
    const QString body = QString(300000, u'x') + QStringLiteral("\nLAST LINE\n");
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("build")}, says(body, 3));

    Streamed streamed;
    QCoro::Task<int> run = streamInto(runner, Xcrun, {QStringLiteral("build")}, streamed);
    // waitFor runs an event loop until the task completes, after which `streamed` can be read.
    const int status = QCoro::waitFor(std::move(run));

    EXPECT_EQ(status, 3);
    EXPECT_TRUE(streamed.text.text() == body);
    // The number of pieces depends on how the reads fall, so just a lower bound can be checked.
    EXPECT_GE(streamed.pieces.load(), 1);
    EXPECT_FALSE(streamed.onWindowThread.load());
}

TEST_F(ToolRunnerTest, a_missing_tool_gives_no_output_and_a_stream_names_it)
{
    // No fake tools are set up here, so the lookup finds none of these names.
    for (const QString &tool : {Xcrun, QStringLiteral("/usr/bin/security"), QStringLiteral("/usr/bin/idb"),
                                QStringLiteral("/usr/bin/open")}) {
        SCOPED_TRACE(tool.toStdString());
        const QString name = tool.section(u'/', -1);
        EXPECT_TRUE(locateTool(tool).isEmpty());
        EXPECT_TRUE(runner.runTool(tool, {QStringLiteral("x")}).isEmpty());

        Streamed streamed;
        QCoro::Task<int> run = streamInto(runner, tool, {QStringLiteral("x")}, streamed);
        // A stream reports a missing tool as status -1 and passes the message through the same
        // callback as output, in a single piece. runTool above gives just empty text.
        EXPECT_EQ(QCoro::waitFor(std::move(run)), -1);
        EXPECT_EQ(streamed.text.text(),
                  QStringLiteral("ERROR: %1 is not installed on this computer (Xcode's tools run only on macOS).\n")
                      .arg(name));
        EXPECT_EQ(streamed.pieces.load(), 1);
    }
}

TEST_F(ToolRunnerTest, lookup_takes_path_entries_that_are_absolute_and_never_a_desktop_opener)
{
    FakeDeveloperTools tools;
    EXPECT_EQ(locateTool(Xcrun), tools.path(QStringLiteral("xcrun")));
    // Debian's own "open" (xdg-open or openvt) stands first on PATH: passed over.
    TempProject other;
    QFile::link(QStringLiteral("/usr/bin/xdg-open"), other.filePath(QStringLiteral("open")));
    // This link is called xcrun but leads to openvt. It must be passed over as well, so the lookup
    // has to judge the target of a link and not its name.
    QFile::link(QStringLiteral("/usr/bin/openvt"), other.filePath(QStringLiteral("xcrun")));
    // PATH belongs to the whole process, so it is saved here and put back at the end for the tests
    // that follow.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", other.path().toLocal8Bit() + ':' + path);
    EXPECT_EQ(locateTool(QStringLiteral("/usr/bin/open")), tools.path(QStringLiteral("open")));
    EXPECT_EQ(locateTool(Xcrun), tools.path(QStringLiteral("xcrun")));

    // A relative entry would find whatever the working folder holds.
    qputenv("PATH", QByteArray("."));
    EXPECT_TRUE(locateTool(Xcrun).isEmpty());
    qputenv("PATH", path);
}

TEST_F(ToolRunnerTest, a_tool_runs_in_the_project_with_the_users_real_home)
{
    FakeDeveloperTools tools;
    runner.runTool(Xcrun, {QStringLiteral("where")});

    const auto calls = tools.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].args, QStringList{QStringLiteral("where")});
    // Both sides are made canonical because a temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(calls[0].cwd).canonicalPath(), QDir(project.path()).canonicalPath());
    EXPECT_EQ(calls[0].home, ChildEnvironment::realHome());
}

TEST_F(ToolRunnerTest, standard_output_alone_leaves_warnings_out)
{
    FakeDeveloperTools tools;
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("list")},
               {{QStringLiteral("stdout"), QStringLiteral("{\"a\":1}")},
                {QStringLiteral("stderr"), QStringLiteral("warning: something\n")}});

    const ToolResult joined = runner.execute({Xcrun, {QStringLiteral("list")}});
    // A caller that parses JSON needs this mode: the joined text above has a warning after the
    // closing brace and would not parse.
    const ToolResult alone = runner.execute(
        {Xcrun, {QStringLiteral("list")}, ToolCall::Wait::Bounded, ToolCall::Output::StandardOutputOnly});

    EXPECT_EQ(joined.output, QStringLiteral("{\"a\":1}warning: something\n"));
    EXPECT_EQ(alone.output, QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(alone.status, 0);
}

TEST_F(ToolRunnerTest, a_bounded_run_past_its_limit_is_ended_with_its_helpers_and_counts_as_failed)
{
    FakeDeveloperTools tools;
    const QString pidFile = tools.path(QStringLiteral("pid"));
    const QString helperFile = tools.path(QStringLiteral("helper"));
    // The fake prints a line, records its process id, starts a helper and then hangs, so the run
    // can end by the time limit alone.
    tools.rule(QStringLiteral("security"), {},
               {{QStringLiteral("stdout"), QStringLiteral("partial\n")},
                {QStringLiteral("pidFile"), pidFile},
                {QStringLiteral("helper"), helperFile},
                {QStringLiteral("hang"), true}});
    // Long enough for the fake to print before it is ended.
    ProcessToolRunner quick(15s);

    QFuture<ToolResult> run = QtConcurrent::run([&] {
        return quick.execute({QStringLiteral("/usr/bin/security"), {}});
    });
    ASSERT_TRUE(vantle::test::waitUntil([&] { return run.isFinished(); }, 60000));

    // A run that was cut off reports -1, but what it printed before that is kept.
    EXPECT_EQ(run.result().status, -1);
    EXPECT_EQ(run.result().output, QStringLiteral("partial\n"));
    EXPECT_TRUE(vantle::test::processEnded(vantle::test::pidInFile(pidFile)));
    // The helper is polled for, since it may take a moment longer to disappear than the tool
    // itself.
    EXPECT_TRUE(
        vantle::test::pollUntil([&] { return vantle::test::processEnded(vantle::test::pidInFile(helperFile)); }));
}

TEST_F(ToolRunnerTest, ending_all_runs_stops_an_unbounded_one_and_refuses_new_ones)
{
    FakeDeveloperTools tools;
    const QString pidFile = tools.path(QStringLiteral("pid"));
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("xcodebuild")},
               {{QStringLiteral("pidFile"), pidFile}, {QStringLiteral("hang"), true}});

    QFuture<ToolResult> run = QtConcurrent::run([&] {
        return runner.execute({Xcrun, {QStringLiteral("xcodebuild")}, ToolCall::Wait::Unbounded});
    });
    // Waiting for the process id makes sure the tool is really running; otherwise endAll could
    // come before the start and the test would prove less.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return vantle::test::pidInFile(pidFile) != 0; }, 60000));
    runner.endAll();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return run.isFinished(); }, 60000));

    EXPECT_EQ(run.result().status, -1);
    EXPECT_TRUE(vantle::test::processEnded(vantle::test::pidInFile(pidFile)));
    // endAll is final for a runner: a later call returns -1 at once, and the fake records no call
    // for it.
    EXPECT_EQ(runner.execute({Xcrun, {QStringLiteral("again")}}).status, -1);
    EXPECT_EQ(tools.argsOf(QStringLiteral("xcrun"), {QStringLiteral("again")}).size(), 0);
}

TEST_F(ToolRunnerTest, a_helper_that_keeps_the_output_open_does_not_hold_the_run)
{
    FakeDeveloperTools tools;
    const QString helperFile = tools.path(QStringLiteral("helper"));
    // Without "hang" the tool exits by itself while its helper lives on. A run that waited for the
    // output to close would wait for the helper too, and this one has no time limit to rescue it.
    tools.rule(QStringLiteral("xcrun"), {QStringLiteral("install")},
               {{QStringLiteral("stdout"), QStringLiteral("installed\n")}, {QStringLiteral("helper"), helperFile}});

    QFuture<ToolResult> run = QtConcurrent::run([&] {
        return runner.execute({Xcrun, {QStringLiteral("install")}, ToolCall::Wait::Unbounded});
    });
    ASSERT_TRUE(vantle::test::waitUntil([&] { return run.isFinished(); }, 60000));

    EXPECT_EQ(run.result().status, 0);
    EXPECT_EQ(run.result().output, QStringLiteral("installed\n"));
    ::kill(static_cast<pid_t>(vantle::test::pidInFile(helperFile)), SIGKILL);
}

TEST_F(ToolRunnerTest, a_project_folder_that_is_gone_leaves_the_tool_in_the_real_home)
{
    FakeDeveloperTools tools;
    {
        // The folder is removed at the end of this block, while the store still names it as the
        // project root.
        TempProject gone;
        projectStore.setCurrentRoot(QUrl::fromLocalFile(gone.path()), true);
    }

    // Starting a process in a folder that doesn't exist would fail, so status 0 shows that another
    // working folder was chosen.
    EXPECT_EQ(runner.execute({Xcrun, {QStringLiteral("where")}}).status, 0);

    ASSERT_EQ(tools.calls().size(), 1);
    EXPECT_EQ(QDir(tools.calls()[0].cwd).canonicalPath(), QDir(ChildEnvironment::realHome()).canonicalPath());
}

TEST_F(ToolRunnerTest, quitting_the_program_ends_every_running_tool)
{
    FakeDeveloperTools tools;
    const QString pidFile = tools.path(QStringLiteral("pid"));
    const QString helperFile = tools.path(QStringLiteral("helper"));
    tools.rule(
        QStringLiteral("xcrun"), {QStringLiteral("xcodebuild")},
        {{QStringLiteral("pidFile"), pidFile}, {QStringLiteral("helper"), helperFile}, {QStringLiteral("hang"), true}});
    QFuture<ToolResult> run = QtConcurrent::run([&] {
        return runner.execute({Xcrun, {QStringLiteral("xcodebuild")}, ToolCall::Wait::Unbounded});
    });
    // The helper's id is awaited, not the tool's, so that both processes exist when the program
    // quits.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return vantle::test::pidInFile(helperFile) != 0; }, 60000));

    // quit has no effect before the event loop runs, so it is queued and fires once exec has
    // started. Nothing here calls endAll: quitting alone must end the run.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();

    ASSERT_TRUE(vantle::test::waitUntil([&] { return run.isFinished(); }, 60000));
    EXPECT_EQ(run.result().status, -1);
    EXPECT_TRUE(vantle::test::processEnded(vantle::test::pidInFile(pidFile)));
    EXPECT_TRUE(
        vantle::test::pollUntil([&] { return vantle::test::processEnded(vantle::test::pidInFile(helperFile)); }));
}
