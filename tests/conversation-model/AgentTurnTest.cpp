#include "AgentTurnSupport.h"
#include "support/HostileProject.h"
#include "support/Processes.h"

#include "runtime/SideChannel.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <QCoro/QCoroTask>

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
        steps(
            {write(".vantle/stream.txt", "Reading the code"),
             write(".vantle/live_usage.json", R"({"cumulative_input":1500,"cumulative_output":20})"), sleepMs(400),
             write(".vantle/stream.txt", "Reading the code\nWriting the fix\n@@PHASE@@ build\n@@SAY@@ Almost there."),
             write(".vantle/think.txt", "The bug is an off-by-one."),
             write(".vantle/todos.json", R"([{"content":"Find the bug","status":"completed"},)"
                                         R"({"content":"Fix it","status":"in_progress"}])"),
             write(".vantle/perm_request.json", R"({"id":"p-1","name":"write_file","path":"app.py"})"),
             waitFor(".vantle/perm_response.json"),
             write(".vantle/ask_request.json", R"({"id":"q-1","question":"Keep the old API?","options":["yes","no"]})"),
             waitFor(".vantle/ask_response.json"), waitFor(".vantle/notes-queued"),
             print(R"(@@ACTIONS@@ {"actions":[{"id":"t1","label":"Run the tests","kind":"prompt"}]})"),
             printFile(".vantle/inbox.json"), print("\nFixed app.py")}));
    // The usage before the run is the baseline.
    project.write(QStringLiteral(".vantle/live_usage.json"), R"({"cumulative_input":1000,"cumulative_output":0})");
    project.write(QStringLiteral(".vantle/cancel.flag"), ""); // left over from an earlier run
    TerminalViewModel &vm = makeModel();

    send(QStringLiteral("agent fix the bug"));
    ASSERT_TRUE(vm.agentRun().isRunning());
    ASSERT_EQ(vm.transcript().lines().size(), 1);
    EXPECT_EQ(vm.transcript().lines()[0].text, QStringLiteral("$ agent fix the bug"));
    EXPECT_EQ(vm.transcript().lines()[0].style, TerminalLine::Style::prompt);

    ASSERT_TRUE(waitUntil(
        [&] {
            return vm.liveRun().liveText() == QStringLiteral("Reading the code") && vm.liveRun().runTokens() == 520;
        },
        15000))
        << vm.liveRun().liveText().toStdString() << " / " << vm.liveRun().runTokens() << " / "
        << vm.transcript().lines().last().text.toStdString();
    EXPECT_TRUE(vm.liveRun().isStreamingRun());
    EXPECT_TRUE(vm.liveRun().runStartedAt());
    // The request is held until it is answered: wait for everything written before it.
    ASSERT_TRUE(waitUntil(
        [&] {
            return vm.liveRun().pendingApproval() && vm.liveRun().todos().size() == 2 && vm.liveRun().pipelinePhase()
                   && vm.liveRun().liveText() == QStringLiteral("Reading the code\nWriting the fix");
        },
        15000));
    EXPECT_EQ(vm.liveRun().pipelinePhase(), QStringLiteral("build"));
    EXPECT_EQ(log.spontaneous, QStringList{QStringLiteral("Almost there.")});
    EXPECT_EQ(vm.liveRun().liveThinking(), QStringLiteral("The bug is an off-by-one."));
    EXPECT_EQ(vm.liveRun().pendingApproval()->path, QStringLiteral("app.py"));
    EXPECT_TRUE(log.notifications.isEmpty()); // the app is in front

    ASSERT_TRUE(vm.liveRun().answerApproval(true));
    EXPECT_EQ(readObject(project, ".vantle/perm_response.json"), (QJsonObject{{"id", "p-1"}, {"decision", "allow"}}));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().pendingQuestion().has_value(); }, 15000));
    EXPECT_FALSE(vm.liveRun().pendingApproval()); // the still-present request with a handled id is not raised again
    ASSERT_TRUE(vm.liveRun().answerQuestion(QStringLiteral("yes")));

    for (int i = 1; i <= 9; ++i)
        send(QStringLiteral("note %1").arg(i));
    EXPECT_TRUE(vm.composer().inputText().isEmpty());
    EXPECT_EQ(vm.composer().queuedMessages().size(), 8);
    EXPECT_EQ(vm.transcript().lines().last().text, QString::fromUtf8(ComposerModel::TooManyQueued));
    EXPECT_EQ(SideChannel::inboxMessages(readObject(project, ".vantle/inbox.json")).size(), 8);

    project.write(QStringLiteral(".vantle/notes-queued"), "");
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));

    EXPECT_FALSE(vm.liveRun().isStreamingRun());
    EXPECT_TRUE(vm.liveRun().liveText().isEmpty());
    EXPECT_FALSE(vm.liveRun().runStartedAt());
    EXPECT_FALSE(vm.liveRun().isPolling());
    EXPECT_TRUE(vm.composer().queuedMessages().isEmpty());
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/inbox.json")));
    // The echo, the answered question, eight queued notes, the refusal of
    // the ninth, and the reply card.
    const QList<TerminalLine> lines = vm.transcript().lines();
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[1].text, QStringLiteral("❓ Keep the old API?\n→ yes"));
    const TerminalLine &card = lines.last();
    ASSERT_TRUE(card.html);
    EXPECT_TRUE(card.text.contains(QStringLiteral("note 8"))) << card.text.toStdString();
    EXPECT_FALSE(card.text.contains(QStringLiteral("note 9")));
    EXPECT_TRUE(card.text.contains(QStringLiteral("Fixed app.py")));
    // An ordinary prompt's suggested steps are links in its card, not chips.
    EXPECT_FALSE(card.text.contains(QStringLiteral("@@ACTIONS@@")));
    EXPECT_TRUE(card.html->contains(QStringLiteral("Run the tests")));
    EXPECT_TRUE(vm.agentRun().suggestions().isEmpty());

    appServices.conversations().load();
    ASSERT_EQ(appServices.conversations().conversations().size(), 1);
    const SavedConversation saved = appServices.conversations().conversations().first();
    EXPECT_EQ(saved.id, vm.transcript().conversationID());
    EXPECT_EQ(saved.title, QStringLiteral("fix the bug"));
    EXPECT_EQ(saved.lines.size(), lines.size());
    EXPECT_EQ(saved.lines.last().html, card.html);
}

TEST_F(AgentTurnFixture, the_live_state_starts_only_when_the_console_announces_an_agent_request)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      steps({write(".vantle/stream.txt", "Working on it"), waitFor(".vantle/go"), print("Finished.")}));
    TerminalViewModel &vm = makeModel();
    int streamingChanges = 0;
    int announced = 0;
    QObject counting; // the fixture's model outlives the test body
    QObject::connect(&vm.liveRun(), &LiveRun::isStreamingRunChanged, &counting, [&] { ++streamingChanges; });
    QObject::connect(&vm.liveRun(), &LiveRun::agentRunStarted, &counting, [&] { ++announced; });

    send(QStringLiteral("pwd"));
    ASSERT_TRUE(vm.agentRun().isRunning());
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    EXPECT_EQ(streamingChanges, 0);
    EXPECT_EQ(announced, 0);
    EXPECT_FALSE(vm.liveRun().isPolling());

    send(QStringLiteral("agent do it"));
    EXPECT_TRUE(vm.agentRun().isRunning());
    EXPECT_FALSE(vm.liveRun().isStreamingRun()); // no guess before the console says so
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().liveText() == QStringLiteral("Working on it"); }, 15000))
        << vm.transcript().lines().last().text.toStdString();
    EXPECT_TRUE(vm.liveRun().isStreamingRun());
    EXPECT_TRUE(vm.liveRun().runStartedAt());
    EXPECT_EQ(announced, 1);

    project.write(QStringLiteral(".vantle/go"), "");
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    EXPECT_FALSE(vm.liveRun().isStreamingRun());
    EXPECT_TRUE(vm.liveRun().liveText().isEmpty());
    EXPECT_FALSE(vm.liveRun().isPolling());
    EXPECT_EQ(streamingChanges, 2);
    ASSERT_EQ(cards().size(), 2);
    EXPECT_TRUE(cards().last().text.contains(QStringLiteral("Finished.")));
}

TEST_F(AgentTurnFixture, a_reply_holding_old_separators_and_markers_is_one_card_and_its_real_images)
{
    // Record separators, an old card prefix, an old image prefix, a raw page
    // and a share line are all just text of the agent's reply now; only the
    // runtime's image lines become pictures.
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      QStringLiteral("Here it is.") + RS + QStringLiteral("@@HTML@@<p>not a card</p>") + RS
                          + QStringLiteral("@@IMG@@ shots/fake.png\n"
                                           "<html><body><h1>raw chunk</h1></body></html>\n"
                                           "@@SHARE@@ /tmp/leak.zip\n"
                                           "@@IMAGE@@ shots/real.png\n"
                                           "Done."));
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("agent draw it"));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));

    const QList<TerminalLine> lines = vm.transcript().lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text, QStringLiteral("$ agent draw it"));
    const TerminalLine &card = lines[1];
    ASSERT_TRUE(card.html);
    EXPECT_FALSE(card.imageURL);
    for (const char *shown : {"Here it is.", "@@HTML@@<p>not a card</p>", "@@IMG@@ shots/fake.png", "raw chunk",
                              "@@SHARE@@ /tmp/leak.zip", "Done."})
        EXPECT_TRUE(card.text.contains(QString::fromUtf8(shown))) << shown << "\n" << card.text.toStdString();
    EXPECT_FALSE(card.text.contains(QStringLiteral("shots/real.png")));
    // The raw page is shown as text, never as markup of the card.
    EXPECT_FALSE(card.html->contains(QStringLiteral("<h1>raw chunk</h1>")));
    const TerminalLine &image = lines[2];
    EXPECT_FALSE(image.html);
    EXPECT_EQ(image.text, QStringLiteral("shots/real.png"));
    EXPECT_EQ(image.imageURL, QUrl::fromLocalFile(project.path() + QStringLiteral("/shots/real.png")));
    EXPECT_FALSE(vm.agentRun().shareURL());
    EXPECT_TRUE(vm.agentRun().suggestions().isEmpty());
}

TEST_F(AgentTurnFixture, pictures_are_shown_only_from_inside_the_project)
{
    TempProject outside;
    outside.write(QStringLiteral("secret.png"), "picture");
    HostileProject hostile(project.path());
    ASSERT_TRUE(hostile.link(QStringLiteral("escape"), outside.path()));
    project.write(QStringLiteral("shots/real.png"), "picture");
    const QString outsideName = QFileInfo(outside.path()).fileName();
    const QStringList refused{QStringLiteral("../") + outsideName + QStringLiteral("/secret.png"),
                              outside.filePath(QStringLiteral("secret.png")), QStringLiteral("escape/secret.png")};
    // Markup is only a strange file name inside the project.
    const QString markup = QStringLiteral("<h1>x</h1><img src=/usr/share/pixmaps/debian-logo.png>");
    QString reply = QStringLiteral("Pictures:\n");
    for (const QString &path : refused)
        reply += QStringLiteral("@@IMAGE@@ ") + path + u'\n';
    reply += QStringLiteral("@@IMAGE@@ ") + markup + QStringLiteral("\n@@IMAGE@@ shots/real.png\n");
    runtime.setAnswer(QStringLiteral("agent_ios.send"), reply);
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("agent show them"));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));

    QStringList texts;
    QStringList pictures;
    for (const TerminalLine &line : vm.transcript().lines()) {
        if (line.html)
            continue;
        texts.append(line.text);
        if (line.imageURL)
            pictures.append(line.imageURL->toLocalFile());
    }
    for (const QString &path : refused)
        EXPECT_TRUE(texts.contains(path)) << path.toStdString();
    EXPECT_EQ(pictures, (QStringList{project.filePath(markup), project.filePath(QStringLiteral("shots/real.png"))}));
}

TEST_F(AgentTurnFixture, the_clear_signal_saves_and_starts_a_new_conversation)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("Hello there"));
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("agent say hello"));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    const QUuid first = vm.transcript().conversationID();
    ASSERT_EQ(vm.transcript().lines().size(), 2);

    send(QStringLiteral("clear"));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));

    EXPECT_TRUE(vm.transcript().lines().isEmpty());
    EXPECT_NE(vm.transcript().conversationID(), first);
    appServices.conversations().load();
    ASSERT_EQ(appServices.conversations().conversations().size(), 1);
    EXPECT_EQ(appServices.conversations().conversations().first().id, first);
    EXPECT_EQ(appServices.conversations().conversations().first().lines.size(), 3); // with the "$ clear" echo
}

TEST_F(AgentTurnFixture, a_built_in_line_touches_no_side_channel_file)
{
    project.write(QStringLiteral(".vantle/stream.txt"), "old reply");
    project.write(QStringLiteral(".vantle/cancel.flag"), "");
    TerminalViewModel &vm = makeModel();

    send(QStringLiteral("pwd"));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));

    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/stream.txt")));
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/cancel.flag")));
    EXPECT_FALSE(vm.liveRun().isStreamingRun());
    ASSERT_GE(vm.transcript().lines().size(), 2);
    EXPECT_EQ(vm.transcript().lines()[0].text, QStringLiteral("$ pwd"));
    EXPECT_TRUE(log.spoken.isEmpty());
}

TEST_F(AgentTurnFixture, a_project_switch_during_a_run_keeps_the_reply_in_its_own_chat)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"), steps({write(".vantle/stream.txt", "working"),
                                                               waitFor(".vantle/go"), print("Old project reply")}));
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("agent build it"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().liveText() == QStringLiteral("working"); }, 15000));
    const QUuid oldChat = vm.transcript().conversationID();

    TempProject other;
    appServices.project().setCurrentRoot(QUrl::fromLocalFile(other.path()), true);
    project.write(QStringLiteral(".vantle/go"), "");
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));

    for (const TerminalLine &line : vm.transcript().lines())
        EXPECT_FALSE(line.text.contains(QStringLiteral("Old project reply"))) << line.text.toStdString();
    EXPECT_TRUE(QDir(other.filePath(QStringLiteral(".vantle/conversations"))).isEmpty());
    appServices.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    const auto saved = QCoro::waitFor(appServices.conversations().listed()).value_or(QList<SavedConversation>());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().id, oldChat);
    ASSERT_EQ(saved.first().lines.size(), 2);
    EXPECT_TRUE(saved.first().lines[1].html);
    EXPECT_TRUE(saved.first().lines[1].text.contains(QStringLiteral("Old project reply")));
}

TEST_F(AgentTurnFixture, stale_request_files_from_an_earlier_run_are_ignored)
{
    project.write(QStringLiteral(".vantle/project_form_request.json"), R"({"id":"form-old","platform":"ios"})");
    QFile stale(project.filePath(QStringLiteral(".vantle/project_form_request.json")));
    ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
    ASSERT_TRUE(stale.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    stale.close();
    runtime.setAnswer(
        QStringLiteral("agent_ios.send"),
        steps({sleepMs(500), write(".vantle/stream.txt", "old form seen"), sleepMs(300),
               write(".vantle/project_form_request.json", R"({"id":"form-new","platform":"macos"})"), sleepMs(400)}));
    TerminalViewModel &vm = makeModel();

    send(QStringLiteral("agent go"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().liveText() == QStringLiteral("old form seen"); }, 15000));
    EXPECT_FALSE(vm.liveRun().pendingProjectForm());
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));

    ASSERT_TRUE(vm.liveRun().pendingProjectForm());
    EXPECT_EQ(*vm.liveRun().pendingProjectForm(), (ProjectFormRequest{"form-new", "macos"}));
}

TEST_F(AgentTurnFixture, a_suggested_action_runs_through_the_interpreter_and_its_steps_become_chips)
{
    const QString deploy = QStringLiteral(R"(@@ACTIONS@@ {"actions":[{"id":"d1","label":"Deploy","kind":"prompt"}]})");
    runtime.setAnswer(QStringLiteral("agent_ios.run_action"),
                      QJsonArray{QStringLiteral("Tests pass.\n") + deploy, QStringLiteral("Deployed.")});
    TerminalViewModel &vm = makeModel();
    const QString first
        = QString::fromLatin1(QJsonDocument(QJsonObject{{"id", "t1"}, {"label", "Run the tests"}, {"kind", "prompt"}})
                                  .toJson(QJsonDocument::Compact)
                                  .toBase64());

    vm.composer().runAction(first);
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    ASSERT_EQ(vm.agentRun().suggestions().size(), 1);
    EXPECT_EQ(vm.agentRun().suggestions().first().label, QStringLiteral("Deploy"));
    EXPECT_EQ(vm.transcript().lines().first().text, QStringLiteral("$ Run the tests"));

    const QString payload = vm.agentRun().suggestions().first().payload;
    vm.composer().runAction(payload);
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));

    const auto calls = runtime.calls(QStringLiteral("agent_ios"), QStringLiteral("run_action"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].value(QStringLiteral("args")).toArray().first().toString(), first);
    EXPECT_EQ(calls[1].value(QStringLiteral("args")).toArray().first().toString(), payload);
    EXPECT_TRUE(vm.agentRun().suggestions().isEmpty()); // that run suggested nothing
    EXPECT_EQ(vm.transcript().lines()[vm.transcript().lines().size() - 2].text, QStringLiteral("$ Deploy"));
    ASSERT_TRUE(vm.transcript().lines().last().html);
    EXPECT_TRUE(vm.transcript().lines().last().text.contains(QStringLiteral("Deployed.")));
}

TEST_F(AgentTurnFixture, stop_interrupts_an_agent_request_and_the_next_one_starts_without_the_flag)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      QJsonArray{steps({write(".vantle/stream.txt", "working"), waitFor(".vantle/never", 30000)}),
                                 steps({printFile(".vantle/cancel.flag")})});
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("agent work on it"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().liveText() == QStringLiteral("working"); }, 15000));

    const qint64 runtimePid = bridge->processId();
    ASSERT_GT(runtimePid, 0);
    ASSERT_TRUE(vm.agentRun().stop());
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/cancel.flag")));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 30000));
    // Interrupted, not ended after the grace period: the runtime lives on.
    EXPECT_EQ(bridge->processId(), runtimePid);
    EXPECT_FALSE(processEnded(runtimePid));
    EXPECT_FALSE(vm.liveRun().isStreamingRun());
    EXPECT_TRUE(vm.liveRun().liveText().isEmpty());
    for (const TerminalLine &line : vm.transcript().lines())
        EXPECT_NE(line.text, QString::fromUtf8(AgentRun::RuntimeEnded));

    send(QStringLiteral("agent again"));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    ASSERT_TRUE(vm.transcript().lines().last().html);
    EXPECT_TRUE(vm.transcript().lines().last().text.contains(QStringLiteral("missing")))
        << vm.transcript().lines().last().text.toStdString();
}

TEST_F(AgentTurnFixture, a_runtime_that_honours_the_stop_request_ends_with_its_own_reply)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      steps({write(".vantle/stream.txt", "working"),
                             work(QStringLiteral("honour"), QStringLiteral("Stopped at your request."))}));
    TerminalViewModel &vm = makeModel();
    // Long enough that only the runtime itself can end the request.
    vm.agentRun().setCancelFlagGraceMs(120000);
    send(QStringLiteral("agent work on it"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().liveText() == QStringLiteral("working"); }, 15000));
    const qint64 runtimePid = bridge->processId();

    ASSERT_TRUE(vm.agentRun().stop());
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 30000));

    ASSERT_FALSE(cards().isEmpty());
    EXPECT_TRUE(cards().last().text.contains(QStringLiteral("Stopped at your request.")))
        << cards().last().text.toStdString();
    for (const TerminalLine &line : vm.transcript().lines()) {
        const QString shown = line.text + line.html.value_or(QString());
        EXPECT_FALSE(shown.contains(QStringLiteral("KeyboardInterrupt"))) << line.text.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("Traceback"))) << line.text.toStdString();
        EXPECT_NE(line.text, QString::fromUtf8(AgentRun::NotStoppedAtStep));
    }
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/cancel.flag")));
    EXPECT_EQ(bridge->processId(), runtimePid);
}

TEST_F(AgentTurnFixture, a_runtime_that_ignores_the_stop_request_is_interrupted_after_the_grace_period)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      steps({write(".vantle/stream.txt", "working"), work(QStringLiteral("ignore"))}));
    TerminalViewModel &vm = makeModel();
    vm.agentRun().setCancelFlagGraceMs(200);
    send(QStringLiteral("agent work on it"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().liveText() == QStringLiteral("working"); }, 15000));
    const qint64 runtimePid = bridge->processId();

    ASSERT_TRUE(vm.agentRun().stop());
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/cancel.flag")));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 30000));

    QStringList said;
    for (const TerminalLine &line : vm.transcript().lines())
        said.append(line.text);
    EXPECT_TRUE(said.contains(QString::fromUtf8(AgentRun::NotStoppedAtStep))) << said.join(u'|').toStdString();
    EXPECT_FALSE(said.contains(QString::fromUtf8(AgentRun::RuntimeEnded)));
    // The interrupt answered: the runtime lives on, and the stop request is
    // gone before the next run.
    EXPECT_EQ(bridge->processId(), runtimePid);
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/cancel.flag")));
}

TEST_F(AgentTurnFixture, stop_ends_a_runtime_that_ignores_the_interrupt_after_the_grace_period)
{
    // A runtime gone silent: it no longer answers the interrupt, and a child it
    // started waits in its process group.
    runtime.setAnswer(
        QStringLiteral("agent_ios.send"),
        steps({QJsonObject{{QStringLiteral("ignore_signals"), QJsonArray{QStringLiteral("SIGINT")}}},
               QJsonObject{{QStringLiteral("spawn"), QJsonArray{QStringLiteral("sleep"), QStringLiteral("600")}},
                           {QStringLiteral("pid_file"), QStringLiteral("helper.pid")}},
               write(".vantle/stream.txt", "working"), waitFor(".vantle/never", 600000)}));
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("agent work on it"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().liveText() == QStringLiteral("working"); }, 15000));
    const qint64 runtimePid = bridge->processId();
    const qint64 helperPid = pidInFile(project.filePath(QStringLiteral("helper.pid")));
    ASSERT_GT(runtimePid, 0);
    ASSERT_GT(helperPid, 0);

    vm.agentRun().stop();
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, AgentRun::StopGraceMs + 15000));
    bool said = false;
    for (const TerminalLine &line : vm.transcript().lines())
        said = said || line.text == QString::fromUtf8(AgentRun::RuntimeEnded);
    EXPECT_TRUE(said);
    EXPECT_TRUE(waitUntil([&] { return processEnded(runtimePid) && processEnded(helperPid); }));
}

TEST_F(AgentTurnFixture, stop_ends_a_shell_command_that_never_ends_and_shows_its_output)
{
    project.write(QStringLiteral("log.txt"), "so far\n");
    TerminalViewModel &vm = makeModel();
    send(QStringLiteral("env sh -c 'cat log.txt; touch started; exec tail -f log.txt'"));
    ASSERT_TRUE(waitUntil([&] { return project.exists(QStringLiteral("started")); }, 15000));
    ASSERT_TRUE(vm.agentRun().isRunning());
    vm.agentRun().stop();
    // tail -f never ends by itself: only a stop finishes the line.
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 30000));
    bool shown = false;
    bool forced = false;
    for (const TerminalLine &line : vm.transcript().lines()) {
        shown = shown || line.text.contains(QStringLiteral("so far"))
                || line.html.value_or(QString()).contains(QStringLiteral("so far"));
        forced = forced || line.text == QString::fromUtf8(AgentRun::RuntimeEnded);
    }
    EXPECT_TRUE(shown);
    EXPECT_FALSE(forced) << "the stop itself ended it, not the grace period's forced end";
}
