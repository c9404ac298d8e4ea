#include "AgentTurnSupport.h"

#include "conversation-model/SideChannel.h"
#include "conversation-model/TurnOutput.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>

using namespace vantle::test;

namespace {

const QString RS = QString(QChar(0x1e));

QJsonObject readObject(const TempProject &project, const char *relative)
{
    return QJsonDocument::fromJson(project.read(QString::fromLatin1(relative))).object();
}

} // namespace

TEST_F(AgentTurnFixture, a_scripted_agent_run_from_live_text_to_saved_conversation)
{
    runtime.setAnswer(
        QStringLiteral("agent_ios.send"),
        steps({write(".vantle/stream.txt", "Reading the code"),
               write(".vantle/live_usage.json", R"({"cumulative_input":1500,"cumulative_output":20})"),
               sleepMs(400),
               write(".vantle/stream.txt", "Reading the code\nWriting the fix\n@@PHASE@@ build\n@@SAY@@ Almost there."),
               write(".vantle/think.txt", "The bug is an off-by-one."),
               write(".vantle/todos.json", R"([{"content":"Find the bug","status":"completed"},)"
                                           R"({"content":"Fix it","status":"in_progress"}])"),
               write(".vantle/perm_request.json", R"({"id":"p-1","name":"write_file","path":"app.py"})"),
               waitFor(".vantle/perm_response.json"),
               write(".vantle/ask_request.json", R"({"id":"q-1","question":"Keep the old API?","options":["yes","no"]})"),
               waitFor(".vantle/ask_response.json"),
               waitFor(".vantle/cancel.flag"),
               print(R"(@@ACTIONS@@ {"actions":[{"id":"t1","label":"Run the tests","kind":"prompt"}]})"),
               printFile(".vantle/inbox.json"),
               print(RS + "Fixed app.py" + RS + "@@HTML@@<div>Result</div><p>2 files &amp; 1 test</p>")}));
    // The usage before the run is the baseline.
    project.write(QStringLiteral(".vantle/live_usage.json"), R"({"cumulative_input":1000,"cumulative_output":0})");
    project.write(QStringLiteral(".vantle/cancel.flag"), ""); // left over from an earlier run
    TerminalViewModel &vm = makeModel();

    send(QStringLiteral("agent fix the bug"));
    ASSERT_TRUE(vm.isRunning());
    ASSERT_EQ(vm.lines().size(), 1);
    EXPECT_EQ(vm.lines()[0].text, QStringLiteral("$ agent fix the bug"));
    EXPECT_EQ(vm.lines()[0].style, TerminalLine::Style::prompt);

    ASSERT_TRUE(waitUntil([&] { return vm.liveText() == QStringLiteral("Reading the code"); }, 15000))
        << vm.liveText().toStdString() << " / " << vm.lines().last().text.toStdString();
    EXPECT_TRUE(vm.isStreamingRun());
    EXPECT_TRUE(vm.runStartedAt());
    EXPECT_EQ(vm.runTokens(), 520);
    ASSERT_TRUE(waitUntil([&] { return vm.pendingApproval().has_value(); }, 15000));
    EXPECT_EQ(vm.liveText(), QStringLiteral("Reading the code\nWriting the fix"));
    EXPECT_EQ(vm.pipelinePhase(), QStringLiteral("build"));
    EXPECT_EQ(log.spontaneous, QStringList{QStringLiteral("Almost there.")});
    EXPECT_EQ(vm.liveThinking(), QStringLiteral("The bug is an off-by-one."));
    EXPECT_EQ(vm.todos().size(), 2);
    EXPECT_EQ(vm.pendingApproval()->path, QStringLiteral("app.py"));
    EXPECT_TRUE(log.notifications.isEmpty()); // the app is in front

    ASSERT_TRUE(vm.answerApproval(true));
    EXPECT_EQ(readObject(project, ".vantle/perm_response.json"), (QJsonObject{{"id", "p-1"}, {"decision", "allow"}}));
    ASSERT_TRUE(waitUntil([&] { return vm.pendingQuestion().has_value(); }, 15000));
    EXPECT_FALSE(vm.pendingApproval()); // the still-present request with a handled id is not raised again
    ASSERT_TRUE(vm.answerQuestion(QStringLiteral("yes")));

    for (int i = 1; i <= 9; ++i)
        send(QStringLiteral("note %1").arg(i));
    EXPECT_TRUE(vm.inputText().isEmpty());
    EXPECT_EQ(vm.queuedMessages().size(), 8);
    EXPECT_EQ(vm.lines().last().text, QString::fromUtf8(TerminalViewModel::TooManyQueued));
    EXPECT_EQ(SideChannel::inboxMessages(readObject(project, ".vantle/inbox.json")).size(), 8);

    ASSERT_TRUE(vm.stop());
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 15000));

    EXPECT_FALSE(vm.isStreamingRun());
    EXPECT_TRUE(vm.liveText().isEmpty());
    EXPECT_FALSE(vm.runStartedAt());
    EXPECT_TRUE(vm.queuedMessages().isEmpty());
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/inbox.json")));
    const QList<TerminalLine> lines = vm.lines();
    ASSERT_GE(lines.size(), 4);
    const TerminalLine &delivered = lines[lines.size() - 3];
    EXPECT_TRUE(delivered.text.contains(QStringLiteral("note 8"))) << delivered.text.toStdString();
    EXPECT_FALSE(delivered.text.contains(QStringLiteral("note 9")));
    EXPECT_EQ(lines[lines.size() - 2].text, QStringLiteral("Fixed app.py"));
    const TerminalLine &card = lines.last();
    ASSERT_TRUE(card.html);
    EXPECT_EQ(card.text, QStringLiteral("Result\n2 files & 1 test"));
    EXPECT_EQ(vm.lastAgentReply().right(12), QStringLiteral("Fixed app.py"));

    ASSERT_EQ(vm.suggestions().size(), 1);
    EXPECT_EQ(vm.suggestions().first().label, QStringLiteral("Run the tests"));

    ConversationStore::shared().load();
    ASSERT_EQ(ConversationStore::shared().conversations().size(), 1);
    const SavedConversation saved = ConversationStore::shared().conversations().first();
    EXPECT_EQ(saved.id, vm.conversationID());
    EXPECT_EQ(saved.title, QStringLiteral("fix the bug"));
    EXPECT_EQ(saved.lines.size(), lines.size());
    EXPECT_EQ(saved.lines.last().html, card.html);
}

TEST_F(AgentTurnFixture, the_clear_signal_saves_and_starts_a_new_conversation)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("Hello there"));
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("agent say hello"));
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 15000));
    const QUuid first = vm.conversationID();
    ASSERT_EQ(vm.lines().size(), 2);

    send(QStringLiteral("clear"));
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 15000));

    EXPECT_TRUE(vm.lines().isEmpty());
    EXPECT_NE(vm.conversationID(), first);
    ConversationStore::shared().load();
    ASSERT_EQ(ConversationStore::shared().conversations().size(), 1);
    EXPECT_EQ(ConversationStore::shared().conversations().first().id, first);
    EXPECT_EQ(ConversationStore::shared().conversations().first().lines.size(), 3); // with the "$ clear" echo
}

TEST_F(AgentTurnFixture, a_built_in_line_touches_no_side_channel_file)
{
    project.write(QStringLiteral(".vantle/stream.txt"), "old reply");
    project.write(QStringLiteral(".vantle/cancel.flag"), "");
    TerminalViewModel &vm = makeModel();

    send(QStringLiteral("pwd"));
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 15000));

    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/stream.txt")));
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/cancel.flag")));
    EXPECT_FALSE(vm.isStreamingRun());
    ASSERT_GE(vm.lines().size(), 2);
    EXPECT_EQ(vm.lines()[0].text, QStringLiteral("$ pwd"));
    EXPECT_TRUE(log.spoken.isEmpty());
}

TEST_F(AgentTurnFixture, a_project_switch_during_a_run_keeps_the_reply_in_its_own_chat)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      steps({write(".vantle/stream.txt", "working"), waitFor(".vantle/go"), print("Old project reply")}));
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("agent build it"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveText() == QStringLiteral("working"); }, 15000));
    const QUuid oldChat = vm.conversationID();

    TempProject other;
    ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(other.path()), true);
    project.write(QStringLiteral(".vantle/go"), "");
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 15000));

    for (const TerminalLine &line : vm.lines())
        EXPECT_FALSE(line.text.contains(QStringLiteral("Old project reply"))) << line.text.toStdString();
    EXPECT_TRUE(QDir(other.filePath(QStringLiteral(".vantle/conversations"))).isEmpty());
    ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    const auto saved = ConversationStore::shared().conversations();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().id, oldChat);
    ASSERT_EQ(saved.first().lines.size(), 2);
    EXPECT_EQ(saved.first().lines[1].text, QStringLiteral("Old project reply"));
}

TEST_F(AgentTurnFixture, stale_request_files_from_an_earlier_run_are_ignored)
{
    project.write(QStringLiteral(".vantle/project_form_request.json"), R"({"id":"form-old","platform":"ios"})");
    QFile stale(project.filePath(QStringLiteral(".vantle/project_form_request.json")));
    ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
    ASSERT_TRUE(stale.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    stale.close();
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      steps({sleepMs(500), write(".vantle/stream.txt", "old form seen"), sleepMs(300),
                             write(".vantle/project_form_request.json", R"({"id":"form-new","platform":"macos"})"),
                             sleepMs(400)}));
    TerminalViewModel &vm = makeModel();

    send(QStringLiteral("agent go"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveText() == QStringLiteral("old form seen"); }, 15000));
    EXPECT_FALSE(vm.pendingProjectForm());
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 15000));

    ASSERT_TRUE(vm.pendingProjectForm());
    EXPECT_EQ(*vm.pendingProjectForm(), (ProjectFormRequest{"form-new", "macos"}));
}

TEST_F(AgentTurnFixture, a_suggested_action_runs_again_through_the_interpreter)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      QStringLiteral(R"(Done.)" "\n" R"(@@ACTIONS@@ {"actions":[{"id":"t1","label":"Run the tests","kind":"prompt"}]})"));
    runtime.setAnswer(QStringLiteral("agent_ios.run_action"), QStringLiteral("Tests pass."));
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("agent fix it"));
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 15000));
    ASSERT_EQ(vm.suggestions().size(), 1);

    const QString payload = vm.suggestions().first().payload;
    vm.runAction(payload);
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 15000));

    const auto calls = runtime.calls(QStringLiteral("agent_ios"), QStringLiteral("run_action"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].value(QStringLiteral("args")).toArray().first().toString(), payload);
    EXPECT_TRUE(vm.suggestions().isEmpty()); // that run suggested nothing
    EXPECT_EQ(vm.lines()[vm.lines().size() - 2].text, QStringLiteral("$ Run the tests"));
    EXPECT_EQ(vm.lines().last().text, QStringLiteral("Tests pass."));
}

TEST_F(AgentTurnFixture, stop_ends_a_shell_command_that_never_ends_and_shows_its_output)
{
    project.write(QStringLiteral("log.txt"), "so far\n");
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("env sh -c 'cat log.txt; touch started; exec tail -f log.txt'"));
    ASSERT_TRUE(waitUntil([&] { return project.exists(QStringLiteral("started")); }, 15000));
    ASSERT_TRUE(vm.isRunning());
    QElapsedTimer timer;
    timer.start();
    vm.stop();
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 3000));
    EXPECT_LT(timer.elapsed(), 1000);
    bool shown = false;
    for (const TerminalLine &line : vm.lines())
        shown = shown || line.text.contains(QStringLiteral("so far")) || line.html.value_or(QString()).contains(QStringLiteral("so far"));
    EXPECT_TRUE(shown);
}
