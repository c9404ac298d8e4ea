/*
 * Drives the conversation screen in the program's real window while a fake runtime plays the
 * agent. A test scripts the runtime's answers by function name, opens the screen, types lines or
 * clicks buttons, and then checks three places: the transcript, the files in the project, and the
 * calls the runtime recorded. Answers must be set before the line that uses them, and those in an
 * array are used up in order, one per call. Most steps finish later than the click that starts
 * them, so the tests wait for a condition before they read a result.
 */
#include "InAppTest.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/ApprovalCard.h"
#include "conversation-screen/ConversationHistoryView.h"
#include "conversation-screen/HeaderBar.h"
#include "conversation-screen/QuestionCard.h"
#include "conversation-screen/SuggestionTicker.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "render/RenderTestSupport.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The main road of the conversation screen, driven through the real window and
// the fake runtime as a user drives it: the reply card's buttons, the chips,
// the to-do list between runs.
class AgentRoadInApp : public InAppTest
{
protected:
    // Builds the marker line that offers actions at the end of a reply. The JSON is compact
    // because an indented document would spread over several lines.
    static QString actionsLine(const QJsonArray &actions)
    {
        return QStringLiteral("@@ACTIONS@@ ")
               + QString::fromUtf8(QJsonDocument(QJsonObject{{"actions", actions}}).toJson(QJsonDocument::Compact));
    }

    // The action object a run_action call carried, decoded from its base64.
    static std::optional<QJsonObject> decodedAction(const QJsonObject &call)
    {
        // By default Qt skips characters that aren't base64; the abort option turns them into a
        // failure, so a damaged payload gives nullopt and not some other action. A call without
        // arguments ends there too: the missing value reads as an empty string, which decodes to
        // no JSON object.
        const QString payload = call.value(QStringLiteral("args")).toArray().at(0).toString();
        const auto bytes = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes);
        if (!document.isObject())
            return std::nullopt;
        return document.object();
    }

    static HTMLCard *cardOf(TerminalView &screen, const TerminalLine &line)
    {
        // Null means either that the line has no row or that its row holds no card, so callers
        // assert before they use it.
        QWidget *row = screen.transcript()->rowFor(line.id);
        return row ? row->findChild<HTMLCard *>() : nullptr;
    }

    // True when the transcript shows the conversation's newest row in its view.
    static bool newestRowInView(TerminalView &screen)
    {
        const TerminalViewModel &vm = screen.model();
        if (vm.transcript().lines().isEmpty())
            return false;
        QWidget *row = screen.transcript()->rowFor(vm.transcript().lines().last().id);
        QWidget *viewport = screen.transcript()->scrollArea()->viewport();
        // A row without height hasn't been laid out yet and counts as not shown, so a caller that
        // waits simply tries again.
        if (!row || !row->isVisible() || row->height() <= 0)
            return false;
        // The row's corner is moved into the viewport's coordinates, where the visible part starts
        // at 0, 0. An overlap is enough, because a long reply can be taller than the view: in a
        // viewport 600 high, a row that starts at 500 counts and one that starts at 620 doesn't.
        const QRect shown(row->mapTo(viewport, QPoint(0, 0)), row->size());
        return shown.intersects(viewport->rect());
    }

    static QListWidgetItem *historyRowOf(const ConversationHistoryView &sheet, const QUuid &id)
    {
        const QList<SavedConversation> shown = sheet.rowConversations();
        for (int i = 0; i < sheet.list()->count(); ++i) {
            QListWidgetItem *item = sheet.list()->item(i);
            // An item points to its conversation by an index into rowConversations(). Items
            // without an index, or with one outside the list, are passed over, so the lookup can't
            // read past the end.
            const QVariant index = item->data(ConversationHistoryView::ConversationRole);
            if (index.isValid() && index.toInt() >= 0 && index.toInt() < shown.size() && shown[index.toInt()].id == id)
                return item;
        }
        return nullptr;
    }

    // Wraps a script for one run of the fake runtime, which carries out the steps in order:
    // writing files, printing, sleeping, or waiting for a file.
    static QJsonObject steps(const QJsonArray &list) { return QJsonObject{{"steps", list}}; }

    // Takes the newest line whatever it is, so it is the reply only once the run has ended. It
    // also serves as the message when a wait fails.
    static QString replyCardText(const TerminalViewModel &vm)
    {
        return vm.transcript().lines().isEmpty() ? QString() : vm.transcript().lines().last().text;
    }
};

TEST_F(AgentRoadInApp, a_reply_cards_action_button_and_a_chip_reach_the_runtime_as_suggested_actions)
{
    const QJsonObject listFiles{{"id", "list"},
                                {"label", "List files"},
                                {"kind", "prompt"},
                                {"instruction", "list the project's files"}};
    const QJsonObject askMe{{"id", "ask"}, {"label", "Ask me something"}, {"kind", "prompt"},
                            {"instruction", "ask me a question"}};
    runtime().setAnswer(QStringLiteral("agent_ios.send"),
                        QStringLiteral("Here is the plan.\n") + actionsLine({listFiles}));
    // The action's own reply suggests the next one: it becomes a chip.
    runtime().setAnswer(QStringLiteral("agent_ios.run_action"),
                        QJsonArray{QStringLiteral("Listed.\n") + actionsLine({askMe}), QStringLiteral("Asked.")});
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    const auto card = cardAnswering(*screen, QStringLiteral("agent plan the work"));
    ASSERT_TRUE(card.has_value());

    HTMLCard *htmlCard = cardOf(*screen, *card);
    ASSERT_NE(htmlCard, nullptr);
    // The card is a web page, so its button can't be clicked before the page has loaded. Scrolling
    // then brings the card into view.
    ASSERT_TRUE(waitForLoad(htmlCard->webView()->page(), 15000));
    screen->transcript()->scrollArea()->ensureWidgetVisible(htmlCard);
    ASSERT_TRUE(clickSelector(htmlCard->webView(), QStringLiteral("a.step-btn")));
    ASSERT_TRUE(waitUntil(
        [&] { return !runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("run_action")).isEmpty(); }, 30000))
        << replyCardText(vm).toStdString();
    // The recorded call is awaited first and the end of the run second. Waiting for the end alone
    // could succeed at once, before the run has begun.
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 30000));

    const QJsonObject pressed
        = decodedAction(runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("run_action")).first())
              .value_or(QJsonObject());
    // The card's button sends the action with the members it lacked filled in: tool as an empty
    // string and argument as an empty object. The chip's action, compared further down with askMe
    // itself, arrives with just its four members.
    EXPECT_EQ(pressed, (QJsonObject{{"id", "list"},
                                    {"label", "List files"},
                                    {"kind", "prompt"},
                                    {"instruction", "list the project's files"},
                                    {"tool", ""},
                                    {"argument", QJsonObject()}}));
    EXPECT_TRUE(replyCardText(vm).contains(QStringLiteral("Listed."))) << replyCardText(vm).toStdString();

    // The chip of the action's reply runs its action in turn.
    auto *ticker = screen->findChild<SuggestionTicker *>();
    ASSERT_NE(ticker, nullptr);
    // The chip comes from the action line in the reply to the button, so it exists only some time
    // after that reply.
    ASSERT_TRUE(waitUntil([&] { return ticker->chipButton(QStringLiteral("ask")) != nullptr; }, 15000));
    QTest::mouseClick(ticker->chipButton(QStringLiteral("ask")), Qt::LeftButton);
    // The button's call is already recorded, so the chip's own call is the second one.
    ASSERT_TRUE(waitUntil(
        [&] { return runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("run_action")).size() == 2; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 30000));
    EXPECT_EQ(decodedAction(runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("run_action")).last()),
              askMe);
    EXPECT_TRUE(replyCardText(vm).contains(QStringLiteral("Asked."))) << replyCardText(vm).toStdString();
    // Both actions were offered by a reply, so neither may be turned down. Every line is searched,
    // not just the last, because the chip's reply now stands below the button's.
    for (const TerminalLine &line : vm.transcript().lines())
        EXPECT_FALSE(line.text.contains(QStringLiteral("not a suggested action"))) << line.text.toStdString();
}

TEST_F(AgentRoadInApp, build_after_a_finished_todo_list_starts_the_run_on_an_empty_list)
{
    const QString done = QStringLiteral(R"([{"content": "Write the code", "status": "completed"},)"
                                        R"( {"content": "Run the tests", "status": "completed"}])");
    // The agent finishes its list as its last step, as a real run does.
    runtime().setAnswer(
        QStringLiteral("agent_ios.send"),
        QJsonArray{QJsonObject{{"steps",
                                QJsonArray{QJsonObject{{"write", ".vantle/todos.json"},
                                                       {"content", QStringLiteral(R"([{"content": "Write the code",)"
                                                                                  R"( "status": "in_progress"}])")}},
                                           QJsonObject{{"sleep_ms", 400}},
                                           QJsonObject{{"write", ".vantle/todos.json"}, {"content", done}},
                                           QJsonObject{{"print", "All done."}}}}},
                   // The /build run reports the list it starts from.
                   QJsonObject{{"steps", QJsonArray{QJsonObject{{"print", "todos at start:"}},
                                                    QJsonObject{{"print_file", ".vantle/todos.json"}}}}}});
    // Scripts the same report for the plan call, so the list is printed whichever of the two
    // functions /build uses.
    runtime().setAnswer(QStringLiteral("agent_ios.plan"),
                        QJsonObject{{"steps", QJsonArray{QJsonObject{{"print", "todos at start:"}},
                                                         QJsonObject{{"print_file", ".vantle/todos.json"}}}}});
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    ASSERT_TRUE(cardAnswering(*screen, QStringLiteral("agent write the code and test it")).has_value());
    // The first run must leave the finished list on disk, byte for byte. Without this check,
    // /build could find an empty list simply because none was ever written.
    ASSERT_EQ(project.read(QStringLiteral(".vantle/todos.json")), done.toUtf8());

    // The run prints the file as it finds it, so the reply shows the state at its start: "[]"
    // means that the file is there and holds an empty list.
    const auto built = cardAnswering(*screen, QStringLiteral("/build"));
    ASSERT_TRUE(built.has_value());
    const QString shown = built->text;
    EXPECT_TRUE(shown.contains(QStringLiteral("todos at start:"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Write the code"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("[]"))) << shown.toStdString();
    // The list the screen keeps must be empty as well, not only the one in the file.
    EXPECT_TRUE(vm.liveRun().todos().isEmpty());
}

// The whole road once, as a user walks it: a streamed reply with an approval
// and a question on the way, the card's button and a chip, a finished to-do
// list and /build, a chat with a big reply reopened from History, and a
// restart that opens on the newest turn.
TEST_F(AgentRoadInApp, the_main_road_from_a_first_line_to_a_restart)
{
    const QJsonObject nextStep{{"id", "list"}, {"label", "List files"}, {"kind", "prompt"},
                               {"instruction", "list the project's files"}};
    const QJsonObject askMe{{"id", "ask"}, {"label", "Ask me something"}, {"kind", "prompt"},
                            {"instruction", "ask me a question"}};
    // A big reply of the runtime's, as an analysis of a large file gives.
    project.write(QStringLiteral("big-reply.txt"), QByteArray(10 * 1024 * 1024, 'y') + "\nend of the big reply");
    // Every item is completed, which is the state that /build must replace with an empty list.
    const QString finished = QStringLiteral(R"([{"content": "Draft the page", "status": "completed"}])");
    // The four answers go to four lines in turn: the page, /build, the big file, and the line sent
    // just before the restart. The first script stops twice at wait_for, until the window's answer
    // to the approval and then to the question is written to its response file.
    runtime().setAnswer(
        QStringLiteral("agent_ios.send"),
        QJsonArray{
            steps({QJsonObject{{"write", ".vantle/todos.json"},
                               {"content", R"([{"content": "Draft the page", "status": "in_progress"}])"}},
                   QJsonObject{{"write", ".vantle/stream.txt"}, {"content", "Drafting the page"}},
                   QJsonObject{{"write", ".vantle/perm_request.json"},
                               {"content", R"({"id":"p-1","name":"write_file","path":"index.html"})"}},
                   QJsonObject{{"wait_for", ".vantle/perm_response.json"}, {"timeout_ms", 30000}},
                   QJsonObject{{"write", "index.html"}, {"content", "<h1>Hi</h1>"}},
                   QJsonObject{{"write", ".vantle/ask_request.json"},
                               {"content", R"({"id":"q-1","question":"Which colour?","options":["Blue","Red"]})"}},
                   QJsonObject{{"wait_for", ".vantle/ask_response.json"}, {"timeout_ms", 30000}},
                   QJsonObject{{"write", ".vantle/todos.json"}, {"content", finished}},
                   QJsonObject{{"print", QStringLiteral("The page is drafted.\n") + actionsLine({nextStep})}}}),
            steps({QJsonObject{{"print", "todos at start:"}}, QJsonObject{{"print_file", ".vantle/todos.json"}}}),
            steps({QJsonObject{{"print_file", "big-reply.txt"}}}),
            QStringLiteral("After the restart.")});
    runtime().setAnswer(QStringLiteral("agent_ios.run_action"),
                        QJsonArray{QStringLiteral("Listed.\n") + actionsLine({askMe}), QStringLiteral("Asked.")});
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // A pointer rather than a reference, because the restart at the end brings a new screen whose
    // model it must then point to.
    TerminalViewModel *vm = &screen->model();

    // 1. A line streams, asks for approval and a choice, and ends as a card.
    QLineEdit *field = screen->composer()->inputField();
    // Typed here and not through cardAnswering(), since the run stops for two answers before there
    // is a finished card to return.
    QTest::keyClicks(field, QStringLiteral("agent draft a page"));
    QTest::keyClick(field, Qt::Key_Return);
    // After writing the stream text the script soon holds at its first wait_for, so the live text
    // stays up long enough to be seen.
    ASSERT_TRUE(
        waitUntil([&] { return vm->liveRun().liveText().contains(QStringLiteral("Drafting the page")); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return screen->approvalCard() != nullptr; }, 30000));
    // The click lets the script go on: it writes index.html and then puts its question.
    QTest::mouseClick(screen->approvalCard()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->questionCard() != nullptr; }, 30000));
    ASSERT_FALSE(screen->questionCard()->optionButtons().isEmpty());
    // Index 1 takes the second of the two options offered.
    QTest::mouseClick(screen->questionCard()->optionButtons().at(1), Qt::LeftButton);
    // The end of the run and the html of the last line are both required, so that the checks below
    // read a finished card and not a line still without one.
    ASSERT_TRUE(waitUntil([&] { return !vm->agentRun().isRunning() && vm->transcript().lines().last().html; }, 60000));
    // The script writes this file only after its first wait_for, so its content shows that the
    // answer to the approval reached the runtime.
    EXPECT_EQ(project.read(QStringLiteral("index.html")), QByteArray("<h1>Hi</h1>"));
    EXPECT_TRUE(replyCardText(*vm).contains(QStringLiteral("The page is drafted."))) << replyCardText(*vm).toStdString();
    EXPECT_TRUE(waitUntil([&] { return newestRowInView(*screen); }, 15000));

    // 2. The card's button, then the chip its reply brings.
    HTMLCard *htmlCard = cardOf(*screen, vm->transcript().lines().last());
    ASSERT_NE(htmlCard, nullptr);
    ASSERT_TRUE(waitForLoad(htmlCard->webView()->page(), 15000));
    screen->transcript()->scrollArea()->ensureWidgetVisible(htmlCard);
    // Reads the recorded calls anew each time, so the waits below notice a call made after the
    // click.
    const auto actionCalls = [&] { return runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("run_action")); };
    ASSERT_TRUE(clickSelector(htmlCard->webView(), QStringLiteral("a.step-btn")));
    // Both halves are needed. Right after the click the agent may still be idle with no call
    // recorded, and during the run the call is there but the agent is busy; one call and an idle
    // agent together mean that the run is over.
    ASSERT_TRUE(waitUntil([&] { return actionCalls().size() == 1 && !vm->agentRun().isRunning(); }, 30000))
        << replyCardText(*vm).toStdString();
    EXPECT_EQ(decodedAction(actionCalls().first()).value_or(QJsonObject()).value(QStringLiteral("id")),
              QJsonValue(QStringLiteral("list")));
    auto *ticker = screen->findChild<SuggestionTicker *>();
    ASSERT_NE(ticker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return ticker->chipButton(QStringLiteral("ask")) != nullptr; }, 15000));
    QTest::mouseClick(ticker->chipButton(QStringLiteral("ask")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return actionCalls().size() == 2 && !vm->agentRun().isRunning(); }, 30000));
    EXPECT_EQ(decodedAction(actionCalls().last()), askMe);

    // 3. The list the agent finished is gone when /build starts.
    const auto built = cardAnswering(*screen, QStringLiteral("/build"));
    ASSERT_TRUE(built.has_value());
    // Asks for "[]" directly after the heading, so the file must hold an empty list and not merely
    // lack the finished item.
    EXPECT_TRUE(built->text.contains(QStringLiteral("todos at start:\n[]"))) << built->text.toStdString();

    // 4. A chat with a big reply, left for a new one, comes back from History.
    const auto big = cardAnswering(*screen, QStringLiteral("agent summarise the big file"));
    ASSERT_TRUE(big.has_value());
    // Kept before the chat is left, because the ID is what finds it in History and tells when it
    // is back.
    const QUuid bigChat = vm->transcript().conversationID();
    QTest::mouseClick(screen->headerBar()->newChatButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return vm->transcript().conversationID() != bigChat; }, 15000));
    QToolButton *history = screen->headerBar()->historyButton();
    ASSERT_TRUE(waitUntil([&] { return history->isVisible(); }));
    QTest::mouseClick(history, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->historySheet() && screen->historySheet()->isVisible(); }, 15000));
    ConversationHistoryView *sheet = screen->historySheet();
    // The rows may come after the sheet itself, so the search is repeated until the chat's row is
    // there.
    ASSERT_TRUE(waitUntil([&] { return historyRowOf(*sheet, bigChat) != nullptr; }, 30000))
        << "the chat with the big reply is not in History";
    QListWidgetItem *row = historyRowOf(*sheet, bigChat);
    // List items aren't widgets and can't be clicked themselves. The click goes to the viewport,
    // in whose coordinates visualItemRect() gives the row's place.
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->visualItemRect(row).center());
    // Choosing a row closes the sheet as well as switching the chat, so sheet and row must not be
    // used after this.
    ASSERT_TRUE(
        waitUntil([&] { return !screen->historySheet() && vm->transcript().conversationID() == bigChat; }, 30000));
    // The saved copy keeps the reply's start and says where it was cut.
    const bool bigReplyBack
        = std::any_of(vm->transcript().lines().cbegin(), vm->transcript().lines().cend(), [](const TerminalLine &line) {
              // A line with html is searched in that form, any other as plain text. A run of 4096
              // y's shows that a good stretch of the ten MiB came back, and the notice must stand
              // in the same line.
              const QString shown = line.html ? *line.html : line.text;
              return shown.contains(QString(4096, u'y'))
                     && shown.contains(QStringLiteral("cut here when the chat was saved"));
          });
    EXPECT_TRUE(bigReplyBack);

    // 5. One more turn, then a restart: the chat opens on its newest turn.
    ASSERT_TRUE(cardAnswering(*screen, QStringLiteral("agent one more thing")).has_value());
    // The old screen and its model go with the program, so screen and vm are not to be used until
    // both are set again below.
    app.reset();
    resetProjectRootForTesting(); // the next start opens the project anew, as a restart does
    screen = openScreen();
    ASSERT_NE(screen, nullptr);
    vm = &screen->model();
    // vm is captured by reference and so reads the new model. This line was typed before the
    // restart, so finding it shows that the turn was saved and loaded again.
    const auto newestTurnShown = [&] {
        for (const TerminalLine &line : vm->transcript().lines()) {
            if (line.text.contains(QStringLiteral("$ agent one more thing")))
                return true;
        }
        return false;
    };
    // The chat has to be loaded before its newest row can be looked for; only then is the scroll
    // position checked.
    ASSERT_TRUE(waitUntil(newestTurnShown, 30000));
    EXPECT_TRUE(waitUntil([&] { return newestRowInView(*screen); }, 15000));
}

} // namespace
