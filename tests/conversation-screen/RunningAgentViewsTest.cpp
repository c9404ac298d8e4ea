/*
 * Takes one scripted agent run from the first prompt to its cancellation and follows it through
 * the terminal view. The scripted runtime writes request files under .vantle, the model reads
 * them, and the view shows a card, panel or form for each. The test answers with clicks and keys,
 * the application writes a response file, and the runtime moves that file to answers/ under the
 * request's id, where the test reads it. Script and test body must keep the same order, since the
 * script waits at each request until its answer arrives.
 */
#include "conversation-model/AgentTurnSupport.h"

#include "conversation-screen/ApprovalCard.h"
#include "conversation-screen/CenterOverlay.h"
#include "conversation-screen/FormWizard.h"
#include "conversation-screen/LiveRunPanel.h"
#include "conversation-screen/QuestionCard.h"
#include "conversation-screen/RunPill.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "conversation-screen/TerminalViewState.h"
#include "conversation-screen/TodoChecklist.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/Wait.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vantle::test;

namespace {

// The runtime takes each answer away before it asks again; the test keeps it
// under the request's id.
QJsonObject consumed(const QString &kind, const QString &id)
{
    // Both approvals share one response path, and so do the three questions. Moving the file away
    // is what makes the next waitFor wait: with the answer to p-1 still in place, p-2 would pass
    // at once. Here consumed("perm", "p-1") moves .vantle/perm_response.json to answers/p-1.json.
    return {{QStringLiteral("move"), QStringLiteral(".vantle/%1_response.json").arg(kind)},
            {QStringLiteral("to"), QStringLiteral("answers/%1.json").arg(id)}};
}

// The answer file the runtime took for a request, once it has taken it.
QJsonObject answerFile(const TempProject &project, const char *id)
{
    const QString path = QStringLiteral("answers/%1.json").arg(QString::fromLatin1(id));
    // The outcome of the wait is not looked at here. Content that does not parse gives an empty
    // object, which fails the caller's comparison.
    waitUntil([&] { return project.exists(path); }, 15000);
    return QJsonDocument::fromJson(project.read(path)).object();
}

// Steps are numbered from 1 and the finished ones come first, so with 17 completed the first open
// item is "Step 18" at index 17.
QString todosJson(int completed, int total)
{
    QStringList items;
    for (int i = 0; i < total; ++i)
        items << QStringLiteral(R"({"content":"Step %1","status":"%2"})")
                     .arg(i + 1)
                     .arg(i < completed ? QStringLiteral("completed") : QStringLiteral("pending"));
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

void shoot(QWidget &widget, const char *name)
{
    // Lets queued layout and paint work run first, so that the picture shows the current state.
    QCoreApplication::processEvents();
    saveScreenshot(widget, QStringLiteral("running-%1").arg(QString::fromLatin1(name)));
}

class RunningAgentViewsTest : public AgentTurnFixture
{
};

} // namespace

TEST_F(RunningAgentViewsTest, steering_a_scripted_run_through_the_cards_and_the_panel)
{
    // The pauses hold the thinking text alone for a while, then the list at 16 finished, so the
    // view can be seen in each state and the list really changes. The final wait for cancel.flag
    // keeps the run alive until Escape is pressed at the end.
    runtime.setAnswer(
        QStringLiteral("agent_ios.send"),
        steps(
            {write(".vantle/think.txt", "Looking at the failing test."),
             write(".vantle/live_usage.json", R"({"cumulative_input":1200,"cumulative_output":34})"),
             sleepMs(300),
             write(".vantle/stream.txt", "Reading the code"),
             write(".vantle/todos.json", todosJson(16, 20)),
             sleepMs(400),
             write(".vantle/todos.json", todosJson(17, 20)),
             write(".vantle/perm_request.json", R"({"id":"p-1","name":"write_file","path":"app.py"})"),
             waitFor(".vantle/perm_response.json"),
             consumed("perm", "p-1"),
             write(
                 ".vantle/perm_request.json",
                 R"({"id":"p-2","name":"shell","path":"src","cmd":"rm -rf build\nrm -rf dist","note":"keep logs","subdir":"web"})"),
             waitFor(".vantle/perm_response.json"),
             consumed("perm", "p-2"),
             write(".vantle/ask_request.json", R"({"id":"q-1","question":"Keep the old API?","options":["yes","no"]})"),
             waitFor(".vantle/ask_response.json"),
             consumed("ask", "q-1"),
             write(".vantle/ask_request.json", R"({"id":"q-2","question":"Name the branch"})"),
             waitFor(".vantle/ask_response.json"),
             consumed("ask", "q-2"),
             write(".vantle/ask_request.json",
                   R"({"id":"q-3","question":"","items":[{"q":"Colour?","options":["Red","Blue"]},)"
                   R"({"q":"Size?","options":[]},{"q":"Notes?","options":[]}]})"),
             waitFor(".vantle/ask_response.json"),
             consumed("ask", "q-3"),
             waitFor(".vantle/cancel.flag"),
             print("Stopped as asked.")}));
    TerminalViewModel &vm = makeModel();
    TerminalView view(&vm, appServices.theme());
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    send(QStringLiteral("agent fix the failing test"));
    // Until the agent writes anything the mascot thinks in the middle of the transcript.
    EXPECT_EQ(view.centerOverlay()->indicator(), CenterOverlay::Indicator::thinking);
    shoot(*view.transcript(), "thinking");
    // A streaming run opens the panel expanded, the thinking mascot on stage.
    ASSERT_TRUE(waitUntil([&] { return view.liveRunPanel()->isVisible(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !vm.liveRun().liveThinking().isEmpty(); }, 15000));
    // Text in the model does not yet mean the panel has turned to it, so the stage gets a wait of
    // its own.
    ASSERT_TRUE(waitUntil([&] { return view.liveRunPanel()->stage() == LiveRunPanel::Stage::transcript; }));
    // A new stage shows its widgets on the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] {
        return view.liveRunPanel()->shownReasoning() == QStringLiteral("Looking at the failing test.");
    })) << view.liveRunPanel()->shownReasoning().toStdString();
    EXPECT_EQ(view.centerOverlay()->indicator(), CenterOverlay::Indicator::none);
    ASSERT_TRUE(
        waitUntil([&] { return view.liveRunPanel()->shownReply() == QStringLiteral("Reading the code"); }, 15000));
    // Refreshes the counter by hand instead of waiting for its own update. Only the ending is
    // compared, as the elapsed seconds vary; 1200 input and 34 output tokens make 1234, shown as
    // 1.2k.
    view.liveRunPanel()->refreshCounter();
    EXPECT_TRUE(view.liveRunPanel()->shownCounter().endsWith(QStringLiteral("s · 1.2k tok")))
        << view.liveRunPanel()->shownCounter().toStdString();
    shoot(view, "panel");

    // The to-do list turns to the page of the first open item when it changes.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Index 16 is Step 17, still pending in the first list, so this waits for the second
            // one. The size is tested first to keep at(16) within range.
            return vm.liveRun().todos().size() == 20
                   && vm.liveRun().todos().at(16).status == TodoItem::Status::completed;
        },
        15000));
    ASSERT_TRUE(view.todoChecklist()->isVisible());
    // The first open index is 17, and 17 / 8 gives page 2, which holds indexes 16 to 19. It is
    // also the last page, hence the disabled next button below.
    EXPECT_EQ(view.state().todoPage(), 2);
    EXPECT_EQ(view.todoChecklist()->shownItems(), (QStringList{QStringLiteral("Step 17"), QStringLiteral("Step 18"),
                                                               QStringLiteral("Step 19"), QStringLiteral("Step 20")}));
    EXPECT_FALSE(view.todoChecklist()->nextButton()->isEnabled());
    EXPECT_FALSE(view.todoChecklist()->clearButton()->isEnabled()); // not while the run goes on
    EXPECT_EQ(view.todoChecklist()->summaryText(), QStringLiteral("Tasks · 17/20"));

    // An approval folds the panel to the pill; Allow writes the answer.
    ASSERT_TRUE(waitUntil([&] { return view.approvalCard() != nullptr; }, 15000));
    EXPECT_FALSE(view.state().showLiveActivity());
    ASSERT_TRUE(waitUntil([&] { return view.runPill()->isVisible(); })); // the pill comes a pass later
    EXPECT_EQ(view.runPill()->shownText(), QStringLiteral("Robot working… tap to expand"));
    EXPECT_EQ(view.approvalCard()->actionText(), QStringLiteral("Write app.py"));
    shoot(view, "approval");
    QTest::mouseClick(view.approvalCard()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(answerFile(project, "p-1"), (QJsonObject{{"id", "p-1"}, {"decision", "allow"}}));

    // A tool outside the table still shows what it carries, every line break
    // of its command marked, in one selectable block; Cancel denies it.
    ASSERT_TRUE(waitUntil(
        [&] { return vm.liveRun().pendingApproval() && vm.liveRun().pendingApproval()->id == QStringLiteral("p-2"); },
        15000));
    ASSERT_NE(view.approvalCard(), nullptr);
    // The parts are joined by line breaks and the marks cover the joined text, so these breaks
    // carry the sign as well as the one inside the command. Only the command's first line gets the
    // "$".
    EXPECT_EQ(view.approvalCard()->actionText(),
              QStringLiteral("shell src⏎\n$ rm -rf build⏎\nrm -rf dist⏎\nNote: keep logs⏎\nFolder: web"));
    auto *block = view.approvalCard()->findChild<QPlainTextEdit *>(QStringLiteral("approvalAction"));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->isVisible());
    EXPECT_TRUE(block->isReadOnly());
    EXPECT_LE(block->height(), ApprovalCard::ActionMaxHeight);
    shoot(view, "approval-command");
    QTest::mouseClick(view.approvalCard()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(answerFile(project, "p-2"), (QJsonObject{{"id", "p-2"}, {"decision", "deny"}}));

    // One question answered by a choice.
    ASSERT_TRUE(waitUntil(
        [&] { return view.questionCard() != nullptr && vm.liveRun().pendingQuestion()->id == QStringLiteral("q-1"); },
        15000));
    EXPECT_EQ(view.questionCard()->titleText(), QStringLiteral("Robot is asking"));
    EXPECT_EQ(view.questionCard()->answerField()->placeholderText(), QStringLiteral("Or type your own…"));
    shoot(view, "question");
    // Index 1 is "no". A single question is answered by the tap itself, with no separate send.
    QTest::mouseClick(view.questionCard()->optionButtons().at(1), Qt::LeftButton);
    EXPECT_EQ(answerFile(project, "q-1"), (QJsonObject{{"id", "q-1"}, {"answer", "no"}}));

    // The next answered in typed words; blanks alone are never sent.
    ASSERT_TRUE(waitUntil(
        [&] { return vm.liveRun().pendingQuestion() && vm.liveRun().pendingQuestion()->id == QStringLiteral("q-2"); },
        15000));
    // The model can hold q-2 before the view has made its card, and the field taken next must
    // belong to that card.
    ASSERT_TRUE(waitUntil([&] { return view.questionCard() != nullptr; }));
    QLineEdit *field = view.questionCard()->answerField();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Type your answer…"));
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_FALSE(view.questionCard()->sendButton()->isEnabled());
    // Return must obey the same rule as the disabled button, so the question has to remain
    // pending.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(vm.liveRun().pendingQuestion().has_value());
    // These words join the three blanks already in the field. The answer comes out as
    // "fix/old-api", trimmed at both ends.
    QTest::keyClicks(field, QStringLiteral("fix/old-api  "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(answerFile(project, "q-2"), (QJsonObject{{"id", "q-2"}, {"answer", "fix/old-api"}}));
    // A draft left behind would otherwise turn up in the next question.
    EXPECT_TRUE(view.state().askDraft().isEmpty());

    // A form of several questions opens by itself; closing it leaves the question pending.
    ASSERT_TRUE(waitUntil([&] { return view.formSheet() != nullptr; }, 15000));
    EXPECT_EQ(view.questionCard()->titleText(), QStringLiteral("A few questions"));
    view.formSheet()->reject();
    // The sheet goes away only after control returns to the event loop, so its absence is waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return view.formSheet() == nullptr; }));
    EXPECT_TRUE(vm.liveRun().pendingQuestion().has_value());
    EXPECT_FALSE(view.state().showingForm().has_value());
    // A tap on the row opens it again, starting fresh.
    QTest::mouseClick(view.questionCard(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.formSheet() != nullptr; }));
    // This is a new sheet, as the rejected one is gone. It must be exposed before clicks and keys
    // are sent to it.
    FormWizard *form = view.formSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->headerText(), QStringLiteral("1 of 3"));
    // Choosing an option in the form does not move on, unlike on the single question card; the
    // next button does that.
    QTest::mouseClick(form->optionButtons().at(1), Qt::LeftButton);
    QTest::mouseClick(form->nextButton(), Qt::LeftButton);
    QTest::keyClicks(form->answerField(), QStringLiteral("  large "));
    QTest::keyClick(form->answerField(), Qt::Key_Return); // a new line, not Send
    // Counts the choice of the first step and the typed text of the second.
    EXPECT_EQ(form->answeredText(), QStringLiteral("2 answered"));
    shoot(*form, "form");
    QTest::mouseClick(form->nextButton(), Qt::LeftButton);
    EXPECT_EQ(form->nextButton()->text(), QStringLiteral("Send"));
    // The third question is left empty and the form can still be sent. Its place is kept as "" in
    // the answers, and the blanks and new line around "large" are gone.
    QTest::mouseClick(form->nextButton(), Qt::LeftButton);
    EXPECT_EQ(answerFile(project, "q-3"), (QJsonObject{{"id", "q-3"}, {"answers", QJsonArray{"Blue", "large", ""}}}));

    // With nothing pending the panel opens again; Escape stops the run.
    ASSERT_TRUE(waitUntil([&] { return view.liveRunPanel()->isVisible(); }));
    EXPECT_FALSE(view.runPill()->isVisible());
    // The form was a window of its own, so the main window has to be active again before it is
    // sent Escape.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(view.liveRunPanel(), Qt::Key_Escape);
    // Checked without waiting, so the key press itself must write the flag. The flag also releases
    // the script's last wait, which lets the run end.
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/cancel.flag")));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    EXPECT_FALSE(view.liveRunPanel()->isVisible());
    EXPECT_FALSE(view.runPill()->isVisible());
    ASSERT_TRUE(view.todoChecklist()->isVisible());
    // The list takes the run's end a pass later.
    EXPECT_TRUE(waitUntil([&] {
        return view.todoChecklist()->summaryText() == QStringLiteral("Tasks · 17/20 · run ended");
    })) << view.todoChecklist()->summaryText().toStdString();
    // The button was disabled during the run and becomes usable once the run has ended, even with
    // three items still open.
    EXPECT_TRUE(view.todoChecklist()->clearButton()->isEnabled());
    // Clearing has to empty the list in the model and also remove the file it was read from.
    QTest::mouseClick(view.todoChecklist()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(vm.liveRun().todos().isEmpty());
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/todos.json")));
}
