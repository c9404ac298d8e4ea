#include "conversation-model/AgentTurnSupport.h"

#include "conversation-screen/ApprovalCard.h"
#include "conversation-screen/FormWizard.h"
#include "conversation-screen/LiveRunPanel.h"
#include "conversation-screen/QuestionCard.h"
#include "conversation-screen/RunPill.h"
#include "conversation-screen/TerminalViewState.h"
#include "conversation-screen/TodoChecklist.h"
#include "support/QtPrinters.h"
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
    return {{QStringLiteral("move"), QStringLiteral(".vantle/%1_response.json").arg(kind)},
            {QStringLiteral("to"), QStringLiteral("answers/%1.json").arg(id)}};
}

// The answer file the runtime took for a request, once it has taken it.
QJsonObject answerFile(const TempProject &project, const char *id)
{
    const QString path = QStringLiteral("answers/%1.json").arg(QString::fromLatin1(id));
    waitUntil([&] { return project.exists(path); }, 15000);
    return QJsonDocument::fromJson(project.read(path)).object();
}

QString todosJson(int completed, int total)
{
    QStringList items;
    for (int i = 0; i < total; ++i)
        items << QStringLiteral(R"({"content":"Step %1","status":"%2"})")
                     .arg(i + 1)
                     .arg(i < completed ? QStringLiteral("completed") : QStringLiteral("pending"));
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The regions of the conversation screen that steer a running agent, laid
// out and shown the way the screen does: the cards in a column, the live
// panel over everything while expanded, the pill when folded, the form
// wizard as a sheet.
class RunningAgentHost : public QWidget
{
public:
    RunningAgentHost(TerminalViewModel &vm)
        : vm(vm)
    {
        resize(900, 700);
        column = new QVBoxLayout(this);
        column->addStretch(1);
        state.followLiveRun(vm);
        for (auto signal : {&TerminalViewModel::pendingApprovalChanged, &TerminalViewModel::pendingQuestionChanged,
                            &TerminalViewModel::todosChanged, &TerminalViewModel::isStreamingRunChanged})
            connect(&vm, signal, this, &RunningAgentHost::layoutRegions);
        connect(&state, &TerminalViewState::showLiveActivityChanged, this, &RunningAgentHost::layoutRegions);
        connect(&state, &TerminalViewState::showingFormChanged, this, &RunningAgentHost::presentForm);
        layoutRegions();
    }

    void layoutRegions()
    {
        const auto approval = vm.pendingApproval();
        if (approvalCard && (!approval || approvalCard->property("id") != approval->id))
            retire(approvalCard);
        if (approval && !approvalCard) {
            approvalCard = new ApprovalCard(vm, *approval, this);
            approvalCard->setProperty("id", approval->id);
            column->insertWidget(1, approvalCard);
        }
        const auto question = vm.pendingQuestion();
        if (questionCard && (!question || questionCard->property("id") != question->id))
            retire(questionCard);
        if (question && !questionCard) {
            questionCard = new QuestionCard(vm, state, *question, this);
            questionCard->setProperty("id", question->id);
            column->insertWidget(column->count() - (todos ? 1 : 0), questionCard);
        }
        if (vm.todos().isEmpty())
            delete todos;
        else if (!todos) {
            todos = new TodoChecklist(vm, state, this);
            column->addWidget(todos);
        }

        const bool expanded = state.showLiveActivity();
        if (expanded && !panel) {
            panel = new LiveRunPanel(vm, state, this);
            panel->setGeometry(rect());
            panel->show();
            panel->raise();
        } else if (!expanded && panel) {
            delete panel;
        }
        const bool folded = vm.isStreamingRun() && !expanded;
        if (folded && !pill) {
            pill = new RunPill(this);
            connect(pill, &QPushButton::clicked, &state, [this] { state.setShowLiveActivity(true); });
            pill->adjustSize();
            pill->move((width() - pill->width()) / 2, 6);
            pill->show();
            pill->raise();
        } else if (!folded && pill) {
            delete pill;
        }
        // Cards made after the overlays would otherwise lie on top of them.
        if (panel)
            panel->raise();
        if (pill)
            pill->raise();
    }

    // A card may be answering from inside its own handler: let it finish first.
    template<typename Card>
    static void retire(QPointer<Card> &card)
    {
        card->hide();
        card->deleteLater();
        card = nullptr;
    }

    void presentForm()
    {
        const auto request = state.showingForm();
        if (!request || form)
            return;
        form = new FormWizard(*request, [this](const QStringList &answers) {
            state.setShowingForm(std::nullopt);
            vm.answerQuestionItems(answers);
        }, this);
        connect(form, &QDialog::rejected, &state, [this] { state.setShowingForm(std::nullopt); });
        connect(form, &QDialog::finished, this, [this] {
            form->deleteLater();
            form = nullptr;
        });
        form->open();
    }

    TerminalViewModel &vm;
    TerminalViewState state;
    QVBoxLayout *column;
    QPointer<ApprovalCard> approvalCard;
    QPointer<QuestionCard> questionCard;
    QPointer<TodoChecklist> todos;
    QPointer<LiveRunPanel> panel;
    QPointer<RunPill> pill;
    QPointer<FormWizard> form;
};

void shoot(QWidget &widget, const char *name)
{
    QCoreApplication::processEvents();
    widget.grab().save(QStringLiteral("/tmp/vantle-running-%1.png").arg(QString::fromLatin1(name)));
}

class RunningAgentViewsTest : public AgentTurnFixture
{
};

} // namespace

TEST_F(RunningAgentViewsTest, steering_a_scripted_run_through_the_cards_and_the_panel)
{
    runtime.setAnswer(
        QStringLiteral("agent_ios.send"),
        steps({write(".vantle/think.txt", "Looking at the failing test."),
               write(".vantle/live_usage.json", R"({"cumulative_input":1200,"cumulative_output":34})"),
               sleepMs(300),
               write(".vantle/stream.txt", "Reading the code"),
               write(".vantle/todos.json", todosJson(16, 20)),
               sleepMs(400),
               write(".vantle/todos.json", todosJson(17, 20)),
               write(".vantle/perm_request.json", R"({"id":"p-1","name":"write_file","path":"app.py"})"),
               waitFor(".vantle/perm_response.json"), consumed("perm", "p-1"),
               write(".vantle/perm_request.json", R"({"id":"p-2","name":"shell","path":"src","cmd":"rm -rf build"})"),
               waitFor(".vantle/perm_response.json"), consumed("perm", "p-2"),
               write(".vantle/ask_request.json", R"({"id":"q-1","question":"Keep the old API?","options":["yes","no"]})"),
               waitFor(".vantle/ask_response.json"), consumed("ask", "q-1"),
               write(".vantle/ask_request.json", R"({"id":"q-2","question":"Name the branch"})"),
               waitFor(".vantle/ask_response.json"), consumed("ask", "q-2"),
               write(".vantle/ask_request.json",
                     R"({"id":"q-3","question":"","items":[{"q":"Colour?","options":["Red","Blue"]},)"
                     R"({"q":"Size?","options":[]},{"q":"Notes?","options":[]}]})"),
               waitFor(".vantle/ask_response.json"), consumed("ask", "q-3"),
               waitFor(".vantle/cancel.flag"),
               print("Stopped as asked.")}));
    TerminalViewModel &vm = makeModel();
    RunningAgentHost host(vm);
    host.show();

    send(QStringLiteral("agent fix the failing test"));
    // A streaming run opens the panel expanded, the thinking mascot on stage.
    ASSERT_TRUE(waitUntil([&] { return host.panel != nullptr; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !vm.liveThinking().isEmpty(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return host.panel->stage() == LiveRunPanel::Stage::transcript; }));
    EXPECT_EQ(host.panel->shownReasoning(), QStringLiteral("Looking at the failing test."));
    ASSERT_TRUE(waitUntil([&] { return host.panel->shownReply() == QStringLiteral("Reading the code"); }, 15000));
    host.panel->refreshCounter();
    EXPECT_TRUE(host.panel->shownCounter().endsWith(QStringLiteral("s · 1.2k tok"))) << host.panel->shownCounter().toStdString();
    shoot(host, "panel");

    // The to-do list turns to the page of the first open item when it changes.
    ASSERT_TRUE(waitUntil([&] { return vm.todos().size() == 20 && vm.todos().at(16).status == TodoItem::Status::completed; }, 15000));
    ASSERT_TRUE(host.todos);
    EXPECT_EQ(host.state.todoPage(), 2);
    EXPECT_EQ(host.todos->shownItems(), (QStringList{QStringLiteral("Step 17"), QStringLiteral("Step 18"),
                                                      QStringLiteral("Step 19"), QStringLiteral("Step 20")}));
    EXPECT_FALSE(host.todos->nextButton()->isEnabled());
    EXPECT_FALSE(host.todos->clearButton()->isEnabled()); // not while the run goes on
    EXPECT_EQ(host.todos->summaryText(), QStringLiteral("Tasks · 17/20"));

    // An approval folds the panel to the pill; Allow writes the answer.
    ASSERT_TRUE(waitUntil([&] { return host.approvalCard != nullptr; }, 15000));
    EXPECT_FALSE(host.state.showLiveActivity());
    ASSERT_TRUE(host.pill);
    EXPECT_EQ(host.pill->shownText(), QStringLiteral("Robot working… tap to expand"));
    EXPECT_EQ(host.approvalCard->actionText(), QStringLiteral("Write app.py"));
    shoot(host, "approval");
    QTest::mouseClick(host.approvalCard->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(answerFile(project, "p-1"),
              (QJsonObject{{"id", "p-1"}, {"decision", "allow"}}));

    // A tool outside the table still shows its command; Cancel denies it.
    ASSERT_TRUE(waitUntil([&] { return vm.pendingApproval() && vm.pendingApproval()->id == QStringLiteral("p-2"); }, 15000));
    ASSERT_TRUE(host.approvalCard);
    auto *command = host.approvalCard->findChild<QLabel *>(QStringLiteral("approvalCommand"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("$ rm -rf build"));
    shoot(host, "approval-command");
    QTest::mouseClick(host.approvalCard->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(answerFile(project, "p-2"),
              (QJsonObject{{"id", "p-2"}, {"decision", "deny"}}));

    // One question answered by a choice.
    ASSERT_TRUE(waitUntil([&] { return host.questionCard != nullptr && vm.pendingQuestion()->id == QStringLiteral("q-1"); }, 15000));
    EXPECT_EQ(host.questionCard->titleText(), QStringLiteral("Robot is asking"));
    EXPECT_EQ(host.questionCard->answerField()->placeholderText(), QStringLiteral("Or type your own…"));
    shoot(host, "question");
    QTest::mouseClick(host.questionCard->optionButtons().at(1), Qt::LeftButton);
    EXPECT_EQ(answerFile(project, "q-1"), (QJsonObject{{"id", "q-1"}, {"answer", "no"}}));

    // The next answered in typed words; blanks alone are never sent.
    ASSERT_TRUE(waitUntil([&] { return vm.pendingQuestion() && vm.pendingQuestion()->id == QStringLiteral("q-2"); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return host.questionCard != nullptr; }));
    QLineEdit *field = host.questionCard->answerField();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Type your answer…"));
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_FALSE(host.questionCard->sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(vm.pendingQuestion().has_value());
    QTest::keyClicks(field, QStringLiteral("fix/old-api  "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(answerFile(project, "q-2"),
              (QJsonObject{{"id", "q-2"}, {"answer", "fix/old-api"}}));
    EXPECT_TRUE(host.state.askDraft().isEmpty());

    // A form of several questions opens by itself; closing it leaves the question pending.
    ASSERT_TRUE(waitUntil([&] { return host.form != nullptr; }, 15000));
    EXPECT_EQ(host.questionCard->titleText(), QStringLiteral("A few questions"));
    host.form->reject();
    ASSERT_TRUE(waitUntil([&] { return host.form == nullptr; }));
    EXPECT_TRUE(vm.pendingQuestion().has_value());
    EXPECT_FALSE(host.state.showingForm().has_value());
    // A tap on the row opens it again, starting fresh.
    QTest::mouseClick(host.questionCard, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return host.form != nullptr; }));
    FormWizard *form = host.form;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->headerText(), QStringLiteral("1 of 3"));
    QTest::mouseClick(form->optionButtons().at(1), Qt::LeftButton);
    QTest::mouseClick(form->nextButton(), Qt::LeftButton);
    QTest::keyClicks(form->answerField(), QStringLiteral("  large "));
    QTest::keyClick(form->answerField(), Qt::Key_Return); // a new line, not Send
    EXPECT_EQ(form->answeredText(), QStringLiteral("2 answered"));
    shoot(*form, "form");
    QTest::mouseClick(form->nextButton(), Qt::LeftButton);
    EXPECT_EQ(form->nextButton()->text(), QStringLiteral("Send"));
    QTest::mouseClick(form->nextButton(), Qt::LeftButton);
    EXPECT_EQ(answerFile(project, "q-3"),
              (QJsonObject{{"id", "q-3"}, {"answers", QJsonArray{"Blue", "large", ""}}}));

    // With nothing pending the panel opens again; Escape stops the run.
    ASSERT_TRUE(waitUntil([&] { return host.panel != nullptr; }));
    EXPECT_FALSE(host.pill);
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTest::keyClick(host.panel, Qt::Key_Escape);
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/cancel.flag")));
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 15000));
    EXPECT_FALSE(host.panel);
    EXPECT_FALSE(host.pill);
    ASSERT_TRUE(host.todos);
    EXPECT_EQ(host.todos->summaryText(), QStringLiteral("Tasks · 17/20 · run ended"));
    EXPECT_TRUE(host.todos->clearButton()->isEnabled());
    QTest::mouseClick(host.todos->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(vm.todos().isEmpty());
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/todos.json")));
}
