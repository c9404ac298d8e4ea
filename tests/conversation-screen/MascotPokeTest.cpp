#include "conversation-model/AgentPoke.h"
#include "conversation-model/AgentTurnSupport.h"
#include "conversation-screen/CenterOverlay.h"
#include "conversation-screen/QuestionCard.h"
#include "conversation-screen/TerminalView.h"
#include "mascots/AgentAvatar.h"
#include "mascots/ThinkingIndicator.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QTest>

using namespace vantle::test;

namespace {
class MascotPokeTest : public AgentTurnFixture
{
};
} // namespace

TEST_F(MascotPokeTest, a_double_click_on_the_thinking_mascot_bounces_the_question_cards_mascot_too)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      steps({write(".vantle/ask_request.json", R"({"id":"q-1","question":"Keep the old API?"})"),
                             waitFor(".vantle/ask_response.json"), print("Kept.")}));
    TerminalViewModel &vm = makeModel();
    TerminalView view(&vm);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    send(QStringLiteral("agent tidy up"));
    ASSERT_TRUE(waitUntil([&] { return view.questionCard() != nullptr; }, 15000));
    ASSERT_EQ(view.centerOverlay()->indicator(), CenterOverlay::Indicator::thinking);
    auto *indicator = qobject_cast<ThinkingIndicator *>(view.centerOverlay()->content());
    ASSERT_NE(indicator, nullptr);
    const QList<AgentAvatar *> cardMascots = view.questionCard()->findChildren<AgentAvatar *>();
    ASSERT_FALSE(cardMascots.isEmpty());
    AgentAvatar *cardMascot = cardMascots.first();
    ASSERT_TRUE(waitUntil([&] { return indicator->avatar()->isVisible() && cardMascot->isVisible(); }));

    const qint64 beat = AgentPoke::shared().beat();
    QTest::mouseDClick(indicator->avatar(), Qt::LeftButton, {}, indicator->avatar()->rect().center());
    EXPECT_EQ(AgentPoke::shared().beat(), beat + 1);
    // A quarter of a second after the poke both are at the top of their bounce.
    const QDateTime top = AgentPoke::shared().at().addMSecs(225);
    EXPECT_NEAR(indicator->avatar()->frameAt(top).scale, 1.1, 1e-3);
    EXPECT_NEAR(cardMascot->frameAt(top).scale, 1.1, 1e-3);
    EXPECT_EQ(cardMascot->frameAt(top.addSecs(1)).scale, 1);
    QCoreApplication::processEvents();
    view.grab().save(QStringLiteral("/tmp/vantle-poke-question.png"));
    ASSERT_TRUE(vm.answerQuestion(QStringLiteral("yes")));
    ASSERT_TRUE(waitUntil([&] { return !vm.isRunning(); }, 15000));
}
