#include "InAppTest.h"
#include "conversation-model/TerminalViewModel.h"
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
    static QString actionsLine(const QJsonArray &actions)
    {
        return QStringLiteral("@@ACTIONS@@ ")
               + QString::fromUtf8(QJsonDocument(QJsonObject{{"actions", actions}}).toJson(QJsonDocument::Compact));
    }

    // The action object a run_action call carried, decoded from its base64.
    static std::optional<QJsonObject> decodedAction(const QJsonObject &call)
    {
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
        QWidget *row = screen.transcript()->rowFor(line.id);
        return row ? row->findChild<HTMLCard *>() : nullptr;
    }

    static QString replyCardText(const TerminalViewModel &vm)
    {
        return vm.lines().isEmpty() ? QString() : vm.lines().last().text;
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
    ASSERT_TRUE(waitForLoad(htmlCard->webView()->page(), 15000));
    screen->transcript()->scrollArea()->ensureWidgetVisible(htmlCard);
    ASSERT_TRUE(clickSelector(htmlCard->webView(), QStringLiteral("a.step-btn")));
    ASSERT_TRUE(waitUntil(
        [&] { return !runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("run_action")).isEmpty(); }, 30000))
        << replyCardText(vm).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 30000));

    const QJsonObject pressed
        = decodedAction(runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("run_action")).first())
              .value_or(QJsonObject());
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
    ASSERT_TRUE(waitUntil([&] { return ticker->chipButton(QStringLiteral("ask")) != nullptr; }, 15000));
    QTest::mouseClick(ticker->chipButton(QStringLiteral("ask")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("run_action")).size() == 2; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 30000));
    EXPECT_EQ(decodedAction(runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("run_action")).last()),
              askMe);
    EXPECT_TRUE(replyCardText(vm).contains(QStringLiteral("Asked."))) << replyCardText(vm).toStdString();
    for (const TerminalLine &line : vm.lines())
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
    runtime().setAnswer(QStringLiteral("agent_ios.plan"),
                        QJsonObject{{"steps", QJsonArray{QJsonObject{{"print", "todos at start:"}},
                                                         QJsonObject{{"print_file", ".vantle/todos.json"}}}}});
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    ASSERT_TRUE(cardAnswering(*screen, QStringLiteral("agent write the code and test it")).has_value());
    ASSERT_EQ(project.read(QStringLiteral(".vantle/todos.json")), done.toUtf8());

    const auto built = cardAnswering(*screen, QStringLiteral("/build"));
    ASSERT_TRUE(built.has_value());
    const QString shown = built->text;
    EXPECT_TRUE(shown.contains(QStringLiteral("todos at start:"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Write the code"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("[]"))) << shown.toStdString();
    EXPECT_TRUE(vm.todos().isEmpty());
}

} // namespace
