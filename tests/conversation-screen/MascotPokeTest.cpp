/*
 * Plays whole agent turns in which a scripted runtime asks a question, so that the thinking
 * indicator and the question card are on screen together, each with its own mascot. A double click
 * on either one must advance the poke they share through the view. The script blocks until the
 * answer file exists, which keeps both on screen until the test answers. Each turn is then waited
 * out before its view goes away.
 */
#include "config/SettingsStore.h"
#include "conversation-model/AgentPoke.h"
#include "conversation-model/AgentTurnSupport.h"
#include "conversation-screen/CenterOverlay.h"
#include "conversation-screen/QuestionCard.h"
#include "conversation-screen/TerminalView.h"
#include "mascots-screen/AgentAvatar.h"
#include "mascots-screen/ThinkingIndicator.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/Wait.h"

#include <QFile>
#include <QTest>

using namespace vantle::test;

namespace {
class MascotPokeTest : public AgentTurnFixture
{
};
} // namespace

TEST_F(MascotPokeTest, a_double_click_on_the_thinking_mascot_bounces_the_question_cards_mascot_too)
{
    // The script writes the question, waits for the answer file and only then prints, so the run
    // stays open for as long as the test needs it.
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      steps({write(".vantle/ask_request.json", R"({"id":"q-1","question":"Keep the old API?"})"),
                             waitFor(".vantle/ask_response.json"), print("Kept.")}));
    TerminalViewModel &vm = makeModel();
    TerminalView view(&vm, appServices.theme());
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    send(QStringLiteral("agent tidy up"));
    ASSERT_TRUE(waitUntil([&] { return view.questionCard() != nullptr; }, 15000));
    ASSERT_EQ(view.centerOverlay()->indicator(), CenterOverlay::Indicator::thinking);
    // The cast gives null if the overlay holds some other widget, which the next check catches.
    auto *indicator = qobject_cast<ThinkingIndicator *>(view.centerOverlay()->content());
    ASSERT_NE(indicator, nullptr);
    const QList<AgentAvatar *> cardMascots = view.questionCard()->findChildren<AgentAvatar *>();
    ASSERT_FALSE(cardMascots.isEmpty());
    AgentAvatar *cardMascot = cardMascots.first();
    ASSERT_TRUE(waitUntil([&] { return indicator->avatar()->isVisible() && cardMascot->isVisible(); }));

    // Compared with its own earlier value, so the starting count does not matter.
    const qint64 beat = view.mascot().poke.beat();
    QTest::mouseDClick(indicator->avatar(), Qt::LeftButton, {}, indicator->avatar()->rect().center());
    EXPECT_EQ(view.mascot().poke.beat(), beat + 1);
    // A quarter of a second after the poke both are at the top of their bounce.
    const QDateTime top = view.mascot().poke.at().addMSecs(225);
    // Frames are asked for by time, so nothing waits for the animation: 225 ms after the poke both
    // mascots have a scale of 1.1, within 0.001.
    EXPECT_NEAR(indicator->avatar()->frameAt(top).scale, 1.1, 1e-3);
    EXPECT_NEAR(cardMascot->frameAt(top).scale, 1.1, 1e-3);
    // At 1225 ms the bounce is over and the scale is exactly 1 again.
    EXPECT_EQ(cardMascot->frameAt(top.addSecs(1)).scale, 1);
    // Lets pending paint events run before the picture is taken.
    QCoreApplication::processEvents();
    saveScreenshot(view, QStringLiteral("poke-question"));
    // The answer releases the script; the wait after it lets the run end before the view is
    // destroyed.
    ASSERT_TRUE(vm.liveRun().answerQuestion(QStringLiteral("yes")));
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
}

// Every avatar style draws on the thinking indicator and on the question
// card's avatar, and a double click on either pokes.
TEST_F(MascotPokeTest, every_style_shows_on_the_thinking_indicator_and_the_cards_avatar)
{
    const QString before = appServices.settings().avatarStyle();
    int question = 0;
    for (const char *style : {"droid", "dragon", "fox", "owl", "penguin", "robot"}) {
        appServices.settings().setAvatarStyle(QString::fromLatin1(style));
        // Each style gets a question id of its own, from q-1 for droid to q-6 for robot.
        const QString id = QStringLiteral("q-%1").arg(++question);
        // The project is the same for all styles. An answer left from the turn before would let
        // the script's wait pass at once, without this turn's question being answered.
        QFile::remove(project.path() + QStringLiteral("/.vantle/ask_response.json"));
        runtime.setAnswer(QStringLiteral("agent_ios.send"),
                          steps({write(".vantle/ask_request.json",
                                       QStringLiteral(R"({"id":"%1","question":"Keep the old API?"})").arg(id)),
                                 waitFor(".vantle/ask_response.json"), print("Kept.")}));
        TerminalViewModel &vm = makeModel();
        TerminalView view(&vm, appServices.theme());
        view.resize(900, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        send(QStringLiteral("agent tidy up"));
        ASSERT_TRUE(waitUntil([&] { return view.questionCard() != nullptr; }, 15000)) << style;
        auto *indicator = qobject_cast<ThinkingIndicator *>(view.centerOverlay()->content());
        ASSERT_NE(indicator, nullptr) << style;
        const QList<AgentAvatar *> cardMascots = view.questionCard()->findChildren<AgentAvatar *>();
        ASSERT_FALSE(cardMascots.isEmpty()) << style;
        ASSERT_TRUE(waitUntil([&] { return indicator->avatar()->isVisible() && cardMascots.first()->isVisible(); }));
        // True for the droid style alone; the other five must report false.
        EXPECT_EQ(indicator->avatar()->frame().droid, QLatin1String(style) == QLatin1String("droid"));

        // Each avatar paints something of the mascot on a transparent ground.
        for (AgentAvatar *avatar : {indicator->avatar(), cardMascots.first()}) {
            // Starts fully transparent, so a pixel can count only if the avatar painted it.
            QImage picture(avatar->size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            // Without the flag for the window background, the widget's own ground is not drawn and
            // cannot be counted as mascot.
            avatar->render(&picture, {}, {}, QWidget::DrawChildren);
            int painted = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    painted += qAlpha(picture.pixel(x, y)) > 200;
            // More than a tenth of the pixels must be nearly opaque: for an avatar of 40 by 40,
            // over 160 of 1600 with an alpha above 200.
            EXPECT_GT(painted, picture.width() * picture.height() / 10) << style;
        }
        const qint64 beat = view.mascot().poke.beat();
        // Clicks the card's mascot, the other way round from the test before.
        QTest::mouseDClick(cardMascots.first(), Qt::LeftButton, {}, cardMascots.first()->rect().center());
        EXPECT_EQ(view.mascot().poke.beat(), beat + 1) << style;
        QCoreApplication::processEvents();
        saveScreenshot(view, QStringLiteral("style-%1").arg(QLatin1String(style)));
        ASSERT_TRUE(vm.liveRun().answerQuestion(QStringLiteral("yes")));
        // The run has to end here, since the next round sets a new script and makes a new model
        // and view.
        ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));
    }
    appServices.settings().setAvatarStyle(before);
}
