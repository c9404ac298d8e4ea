// The conversation's notifications through the real notification manager to a
// notification service on the test's bus.
#include "AgentTurnSupport.h"

#include "core/NotificationManager.h"
#include "support/FakeNotificationService.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

class TurnNotificationsTest : public AgentTurnFixture
{
protected:
    // Joins title and body into one string per notification, so a single comparison covers both,
    // and the size of the list tells how many have arrived.
    QStringList shown() const
    {
        QStringList lines;
        for (const auto &note : service.ours())
            lines << note.summary + QStringLiteral(" | ") + note.body;
        return lines;
    }

    FakeNotificationService service;
    UserDefaults defaults;
    // Built from the defaults, so it must stay declared after them: members are initialised in the
    // order they are declared.
    NotificationManager manager{defaults};
};

} // namespace

// Runs the same scripted turn twice, first inactive and then active. The agent side stops at each
// request until its response file appears, so the test has to answer the approval and then the
// question for the turn to end.
TEST_F(TurnNotificationsTest, approvals_questions_and_the_end_of_a_turn_notify_only_while_inactive)
{
    ASSERT_TRUE(service.start());
    // Each response file is removed once it has been seen. Left behind, it would satisfy the wait
    // in the second turn before the test had answered anything.
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      steps({write(".vantle/perm_request.json", R"({"id":"p-1","name":"write_file","path":"app.py"})"),
                             waitFor(".vantle/perm_response.json"),
                             QJsonObject{{QStringLiteral("remove"), QStringLiteral(".vantle/perm_response.json")}},
                             write(".vantle/ask_request.json", R"({"id":"q-1","question":"Keep <the> old API?"})"),
                             waitFor(".vantle/ask_response.json"),
                             QJsonObject{{QStringLiteral("remove"), QStringLiteral(".vantle/ask_response.json")}},
                             print("Fixed app.py")}));
    // The flag is flipped later on this same object, with the model already built, so it must be
    // read when a notification is due and not once at the start.
    log.applicationActive = false;
    log.notify = [this](const QString &title, const QString &body) { manager.post(title, body); };
    TerminalViewModel &vm = makeModel();

    send(QStringLiteral("agent fix it"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().pendingApproval().has_value(); }, 15000));
    // The request can be pending in the model before its notification has crossed the bus, so the
    // two are waited for separately.
    ASSERT_TRUE(waitUntil([&] { return shown().size() == 1; }));
    EXPECT_EQ(shown().at(0), QStringLiteral("⏸ Approval needed | Write app.py"));
    ASSERT_TRUE(vm.liveRun().answerApproval(true));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().pendingQuestion().has_value(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return shown().size() == 2; }));
    // The angle brackets must come through as typed; a body read as markup would lose "<the>".
    EXPECT_EQ(shown().at(1), QStringLiteral("❓ The agent has a question | Keep <the> old API?"));
    ASSERT_TRUE(vm.liveRun().answerQuestion(QStringLiteral("yes")));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return shown().size() == 3; }));
    EXPECT_EQ(shown().at(2), QStringLiteral("✅ Agent finished | Done with “agent fix it”. Tap to see the result."));

    // With the window in front the same turn posts nothing.
    log.applicationActive = true;
    send(QStringLiteral("agent fix it again"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().pendingApproval().has_value(); }, 15000));
    ASSERT_TRUE(vm.liveRun().answerApproval(true));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().pendingQuestion().has_value(); }, 15000));
    ASSERT_TRUE(vm.liveRun().answerQuestion(QStringLiteral("no")));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    // A post still on its way would have reached the service by the time a fresh one does.
    manager.post(QStringLiteral("marker"), QStringLiteral("end"));
    // Three from the first turn plus the marker. A post from the active turn would take index 3
    // ahead of the marker and fail the text check.
    ASSERT_TRUE(waitUntil([&] { return shown().size() == 4; }));
    EXPECT_EQ(shown().at(3), QStringLiteral("marker | end"));
}
