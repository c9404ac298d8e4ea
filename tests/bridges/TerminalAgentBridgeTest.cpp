#include "BridgeTestSupport.h"
#include "FakeTerminal.h"

#include "bridges/TerminalCommand.h"
#include "support/HostileProject.h"

#include <QDateTime>
#include <QSignalSpy>

using namespace vantle::test;

namespace {

using TerminalAgentBridgeTest = BridgeTest;

TEST_F(TerminalAgentBridgeTest, types_the_command_and_answers_with_its_output_and_status)
{
    FakeTerminal terminal;
    terminal.actAsShell({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, 2);
    terminals.registerView(&terminal);
    startBridge();
    request({{"id", "r1"}, {"command", "ls"}});

    EXPECT_EQ(awaitAnswer(QStringLiteral("r1")),
              (QJsonObject{{"id", "r1"}, {"ok", true}, {"output", "a.txt\nb.txt"}, {"exitCode", 2}}));
    EXPECT_EQ(terminal.typed(), QByteArray("ls; printf '\\n__VANTLE_DONE_r1___%d\\n' $?\n"));
    EXPECT_TRUE(requestGone());
}

TEST_F(TerminalAgentBridgeTest, without_a_terminal_or_its_shell_answers_at_once_and_types_nothing)
{
    startBridge();
    request({{"id", "none"}, {"command", "pwd"}});
    EXPECT_EQ(awaitAnswer(QStringLiteral("none"), 2000),
              (QJsonObject{{"id", "none"},
                           {"ok", false},
                           {"error", "No Terminal panel is open. Ask the user to open the integrated Terminal "
                                     "panel first, then retry."}}));

    FakeTerminal withoutProcess(false);
    terminals.registerView(&withoutProcess);
    request({{"id", "noshell"}, {"command", "pwd"}});
    EXPECT_EQ(awaitAnswer(QStringLiteral("noshell"), 2000),
              (QJsonObject{{"id", "noshell"}, {"ok", false}, {"error", "Terminal shell process isn't running."}}));
    EXPECT_TRUE(withoutProcess.typed().isEmpty());
}

TEST_F(TerminalAgentBridgeTest, stale_planted_and_bad_id_requests_type_nothing_and_get_no_answer)
{
    FakeTerminal terminal;
    terminal.actAsShell({QStringLiteral("ok")}, 0);
    terminals.registerView(&terminal);
    HostileProject hostile(project.path());
    // Left from before the bridge started.
    ASSERT_TRUE(hostile.writeDated(QStringLiteral(".vantle/term_req.json"), R"({"id":"old","command":"touch STALE"})",
                                   QDateTime::currentDateTime().addSecs(-60)));
    startBridge();
    ASSERT_TRUE(waitUntil([&] { return requestGone(); }));

    const QByteArray bad[] = {
        R"({"id":"../../escape","command":"touch BAD"})",
        R"({"id":"a b","command":"touch BAD"})",
        R"({"id":"","command":"touch BAD"})",
        R"({"id":42,"command":"touch BAD"})",
        R"({"command":"touch BAD"})",
        R"(not json)",
    };
    for (const QByteArray &json : bad) {
        writeRequest(json);
        ASSERT_TRUE(waitUntil([&] { return requestGone(); })) << json.constData();
    }
    // A FIFO under the request's name is removed, never waited on.
    ASSERT_TRUE(hostile.fifo(QStringLiteral(".vantle/term_req.json")));
    ASSERT_TRUE(waitUntil([&] { return requestGone(); }));

    // The next good request is the only thing ever typed or answered.
    request({{"id", "good"}, {"command", "echo ok"}});
    EXPECT_EQ(awaitAnswer(QStringLiteral("good")).value("output").toString(), QStringLiteral("ok"));
    EXPECT_EQ(terminal.typed(), QByteArray("echo ok; printf '\\n__VANTLE_DONE_good___%d\\n' $?\n"));
    EXPECT_EQ(answerFiles(), QStringList{QStringLiteral("term_resp_good.json")});
}

TEST_F(TerminalAgentBridgeTest, answers_never_go_through_a_link)
{
    FakeTerminal terminal;
    terminal.actAsShell({QStringLiteral("x")}, 0);
    terminals.registerView(&terminal);
    HostileProject hostile(project.path());
    project.write(QStringLiteral("outside.txt"), "keep");
    ASSERT_TRUE(
        hostile.link(QStringLiteral(".vantle/term_resp_l1.json"), project.filePath(QStringLiteral("outside.txt"))));
    startBridge();
    request({{"id", "l1"}, {"command", "true"}});
    // Handled (typed), but the link is neither followed nor replaced.
    ASSERT_TRUE(waitUntil([&] { return terminal.typed().contains("__VANTLE_DONE_l1__"); }));
    request({{"id", "after"}, {"command", "true"}});
    awaitAnswer(QStringLiteral("after"));
    EXPECT_EQ(project.read(QStringLiteral("outside.txt")), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo(answerPath(QStringLiteral("l1"))).isSymLink());
}

TEST_F(TerminalAgentBridgeTest, a_dead_shell_times_out_naming_the_requested_seconds_with_the_screen)
{
    FakeTerminal terminal;
    terminal.setRunning(false);
    terminals.registerView(&terminal);
    startBridge();
    request({{"id", "t1"}, {"command", "sleep 100"}, {"timeout", 2.9}});
    const QJsonObject answer = awaitAnswer(QStringLiteral("t1"), 9000);
    // Waited the 5-second floor, named as requested; the screen is the empty reading.
    EXPECT_EQ(
        answer,
        (QJsonObject{{"id", "t1"}, {"ok", false}, {"error", TerminalCommand::timeoutText(2.9, QString(23, u'\n'))}}));
    EXPECT_TRUE(answer.value("error").toString().startsWith(QStringLiteral("Command timed out after 2s (")));
}

TEST_F(TerminalAgentBridgeTest, a_cancelled_bridge_still_answers_the_request_in_hand_then_stops)
{
    FakeTerminal terminal;
    terminals.registerView(&terminal);
    startBridge();
    QSignalSpy stopped(bridge.get(), &TerminalAgentBridge::stopped);
    request({{"id", "late"}, {"command", "make"}});
    ASSERT_TRUE(waitUntil([&] { return !terminal.typed().isEmpty(); }));
    bridge->cancel();
    EXPECT_TRUE(bridge->isPolling());
    // The command finishes after the agent request ended.
    terminal.actAsShell({}, 0);
    terminal.sendToProcess(TerminalCommand::typedText({QStringLiteral("late"), QStringLiteral("make"), 120}).toUtf8());
    EXPECT_EQ(awaitAnswer(QStringLiteral("late")).value("ok").toBool(), true);
    ASSERT_TRUE(waitUntil([&] { return stopped.count() == 1; }));
    // Nothing more is picked up.
    request({{"id", "after"}, {"command", "ls"}});
    EXPECT_FALSE(waitUntil([&] { return requestGone(); }, 600));
}

TEST_F(TerminalAgentBridgeTest, launched_from_another_thread_it_lives_on_the_application_thread)
{
    FakeTerminal terminal;
    terminal.actAsShell({QStringLiteral("hi")}, 0);
    terminals.registerView(&terminal);
    std::function<void()> stop;
    QThread *worker = QThread::create([&] { stop = TerminalAgentBridge::launch(vantle(), terminals); });
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
    delete worker;
    request({{"id", "x1"}, {"command", "echo hi"}});
    EXPECT_EQ(awaitAnswer(QStringLiteral("x1")).value("output").toString(), QStringLiteral("hi"));
    stop();
}

} // namespace
